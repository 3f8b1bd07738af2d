// What other libraries cost for the same work.
#include "../inputs.hpp"
#include "device.hpp"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <gsl/gsl_spline.h>
#include <libyuv/convert_argb.h>
#include <random>
#include <samplerate.h>
#include <soxr.h>
#include <speex/speex_resampler.h>
#include <uriparser/Uri.h>
#include <vector>
extern "C" {
#include <libqhull_r/libqhull_r.h>
}

// No header of LAPACK is installed.
extern "C" void sgesvd_(const char *job_u, const char *job_vt, const int *m, const int *n, float *a, const int *lda,
                        float *s, float *u, const int *ldu, float *vt, const int *ldvt, float *work,
                        const int *work_size, int *info, size_t job_u_length, size_t job_vt_length);

// A clock that does not move: Qhull formats a number made from it, which would make the counts differ.
extern "C" time_t time(time_t *seconds) {
    if (seconds)
        *seconds = 0;
    return 0;
}
extern "C" clock_t clock() { return 0; }

namespace {

// The pairs of rates of the resamplers, and a second of input for each.
struct rate_pair {
    unsigned in, out;
};

// Registers "NAME/IN-OUT" for each pair: prepare(pair) gives what turns one second of samples into the next output.
template <class Prepare>
void add_resampler(const std::string &name, Prepare prepare) {
    for (const rate_pair pair : {rate_pair{44100, 48000}, {48000, 8000}, {8000, 16000}, {44100, 8000}})
        device::add(name + "/" + std::to_string(pair.in) + "-" + std::to_string(pair.out), "sample", pair.out, [=] {
            std::vector<int16_t> input(pair.in);
            std::mt19937 random(1);
            for (int16_t &sample : input)
                sample = static_cast<int16_t>(random() >> 18);
            return [input, output = std::vector<int16_t>(pair.out + 64), run = prepare(pair)]() mutable {
                run(input, output);
            };
        });
}

void add_svd(int rows, int columns) {
    device::add("sgesvd/" + std::to_string(rows) + "x" + std::to_string(columns), "matrix", 1, [=] {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> unit(-1, 1);
        std::vector<float> matrix(static_cast<size_t>(rows * columns));
        std::generate(matrix.begin(), matrix.end(), [&] { return unit(random); });
        const auto smaller = static_cast<size_t>(columns);
        return [=, a = matrix, s = std::vector<float>(smaller), u = matrix, vt = std::vector<float>(smaller * smaller),
                work = std::vector<float>(8192)]() mutable {
            const int work_size = static_cast<int>(work.size());
            int info;
            std::copy(matrix.begin(), matrix.end(), a.begin());
            sgesvd_("S", "S", &rows, &columns, a.data(), &rows, s.data(), u.data(), &rows, vt.data(), &columns,
                    work.data(), &work_size, &info, 1, 1);
        };
    });
}

const device::cases registered([] {
    device::add("gsl_spline_eval", "entry", kEntries, [] {
        std::vector<double> xs, ys;
        for (const interp_knot &knot : tone_curve()) {
            xs.push_back(knot.x);
            ys.push_back(knot.y);
        }
        return [=, table = std::vector<double>(kEntries)]() mutable {
            gsl_interp_accel *position = gsl_interp_accel_alloc();
            gsl_spline *spline = gsl_spline_alloc(gsl_interp_cspline, kKnots);
            gsl_spline_init(spline, xs.data(), ys.data(), kKnots);
            for (size_t i = 0; i < table.size() && i <= xs.back(); ++i)
                table[i] = gsl_spline_eval(spline, static_cast<double>(i), position);
            gsl_spline_free(spline);
            gsl_interp_accel_free(position);
        };
    });

    add_svd(24, 24);
    add_svd(100, 6);

    static constexpr int kPoints = 10000;
    for (const clouds::shape kind : {clouds::shape::cube, clouds::shape::shell})
        device::add(std::string("qh_new_qhull/") + (kind == clouds::shape::shell ? "shell" : "cube"), "point", kPoints,
                    [=] {
                        return [points = clouds::cloud_of(kind, kPoints).interleaved(),
                                nowhere = std::fopen("/dev/null", "w")]() mutable {
                            char command[] = "qhull ";
                            qhT qhull = {};
                            qh_zero(&qhull, nowhere);
                            qh_new_qhull(&qhull, 3, kPoints, points.data(), False, command, nowhere, nowhere);
                            int remaining, blocks;
                            qh_freeqhull(&qhull, qh_ALL);
                            qh_memfreeshort(&qhull, &remaining, &blocks);
                        };
                    });

    // Its samples are floats; it converts 16-bit samples itself.
    add_resampler("src_process/linear", [](rate_pair pair) {
        int error;
        SRC_STATE *resampler = src_new(SRC_LINEAR, 1, &error);
        std::vector<float> in(pair.in), out(pair.out + 64);
        return [=](const std::vector<int16_t> &input, std::vector<int16_t> &output) mutable {
            src_short_to_float_array(input.data(), in.data(), static_cast<int>(in.size()));
            SRC_DATA data = {};
            data.data_in = in.data();
            data.data_out = out.data();
            data.input_frames = static_cast<long>(in.size());
            data.output_frames = static_cast<long>(out.size());
            data.src_ratio = double(pair.out) / pair.in;
            src_process(resampler, &data);
            src_float_to_short_array(out.data(), output.data(), static_cast<int>(data.output_frames_gen));
        };
    });

    constexpr std::pair<const char *, unsigned long> recipes[] = {
        {"QQ", SOXR_QQ}, {"LQ", SOXR_LQ}, {"MQ", SOXR_MQ}, {"HQ", SOXR_HQ}, {"VHQ", SOXR_VHQ}};
    for (const auto &[name, recipe] : recipes)
        add_resampler(std::string("soxr_process/") + name, [recipe = recipe](rate_pair pair) {
            const soxr_io_spec_t samples = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
            soxr_t resampler = soxr_create(pair.in, pair.out, 1, nullptr, &samples, &quality, nullptr);
            return [resampler](const std::vector<int16_t> &input, std::vector<int16_t> &output) {
                size_t consumed, produced;
                soxr_process(resampler, input.data(), input.size(), &consumed, output.data(), output.size(), &produced);
            };
        });

    for (const int quality : {0, 3, 5, 10})
        add_resampler("speex_resampler_process_int/" + std::to_string(quality), [quality](rate_pair pair) {
            SpeexResamplerState *resampler = speex_resampler_init(1, pair.in, pair.out, quality, nullptr);
            return [resampler](const std::vector<int16_t> &input, std::vector<int16_t> &output) {
                auto consumed = static_cast<uint32_t>(input.size()), produced = static_cast<uint32_t>(output.size());
                speex_resampler_process_int(resampler, 0, input.data(), &consumed, output.data(), &produced);
            };
        });

    device::add("uriParseSingleUriA", "URL of 77 characters", 1, [] {
        return [] {
            UriUriA uri;
            const char *error;
            uriParseSingleUriA(&uri, "https://operator:secret@camera-7.example:8443/axis/ptz/move.cgi?pan=12&zoom=3",
                               &error);
            uriFreeUriMembersA(&uri);
        };
    });

    constexpr int kWidth = 640, kHeight = 16;
    device::add("UYVYToARGB", "pixel", kWidth * kHeight, [] {
        std::vector<uint8_t> lines(2 * kWidth * kHeight);
        std::mt19937 random(1);
        for (uint8_t &byte : lines)
            byte = static_cast<uint8_t>(random() >> 24);
        return [lines, pixels = std::vector<uint8_t>(4 * kWidth * kHeight)]() mutable {
            libyuv::UYVYToARGB(lines.data(), 2 * kWidth, pixels.data(), 4 * kWidth, kWidth, kHeight);
        };
    });
});

} // namespace
