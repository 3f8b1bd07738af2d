// Prints the heap of each kind of object, in bytes including the allocator's overhead: "OBJECT\tBYTES".
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <vela/cpp/resampler.hpp>
#include <vela/vela.h>

namespace {

// Calls make() and prints how much heap it allocated.
template <class Make>
void print_heap(const char *object, Make make) {
    const size_t before = mallinfo2().uordblks;
    make();
    std::printf("%s\t%zu\n", object, mallinfo2().uordblks - before);
}

chull_ctx *make_hull(bool shell, int32_t count) {
    std::mt19937 random(7);
    std::vector<uint8_t> xs, ys, zs;
    while (static_cast<int32_t>(xs.size()) < count) {
        const int x = random() % 256, y = random() % 256, z = random() % 256;
        const int radius_squared = (x - 128) * (x - 128) + (y - 128) * (y - 128) + (z - 128) * (z - 128);
        if (shell && (radius_squared < 125 * 125 || radius_squared > 127 * 127))
            continue;
        xs.push_back(static_cast<uint8_t>(x));
        ys.push_back(static_cast<uint8_t>(y));
        zs.push_back(static_cast<uint8_t>(z));
    }
    chull_ctx *hull = nullptr;
    if (alloc_chull(&hull) != 0 || get_chull(xs.data(), ys.data(), zs.data(), count, hull) != 0)
        std::abort();
    return hull;
}

void make_request() {
    std::string query, cookies;
    for (int i = 0; i < 30; ++i)
        query += (i ? "&parameter" : "parameter") + std::to_string(i) + "=value" + std::to_string(i);
    for (int i = 0; i < 10; ++i)
        cookies += (i ? "; cookie" : "cookie") + std::to_string(i) + "=0123456789abcdef";
    setenv("REQUEST_METHOD", "GET", 1);
    setenv("QUERY_STRING", query.c_str(), 1);
    setenv("HTTP_COOKIE", cookies.c_str(), 1);
    print_heap("CGI request, 30 parameters and 10 cookies", [] {
        cgi_request *request;
        cgi_setup(&request);
    });
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    print_heap("resampler, LAN2, 44100 to 48000 Hz", [] { resample_alloc(48000, 44100, RESAMPLE_LAN2); });
    print_heap("resampler, LANC, 44100 to 8000 Hz", [] { resample_alloc(8000, 44100, RESAMPLE_LANC); });
    print_heap("resampler, BILI, 8000 to 16000 Hz", [] { resample_alloc(16000, 8000, RESAMPLE_BILI); });
    for (const auto &[name, quality] : {std::pair("high", vela::quality::high), {"best", vela::quality::best}}) {
        const std::string object = std::string("rate converter, ") + name;
        print_heap((object + ", 44100 to 48000 Hz").c_str(),
                   [quality = quality] { new auto(vela::resampler::make(48000, 44100, quality)); });
        print_heap((object + ", 44100 to 8000 Hz").c_str(),
                   [quality = quality] { new auto(vela::resampler::make(8000, 44100, quality)); });
        print_heap((object + ", 44100 to 48000 Hz, after set_ratio()").c_str(), [quality = quality] {
            auto *made = new auto(vela::resampler::make(48000, 44100, quality));
            if (!(*made)->set_ratio(1))
                std::abort();
        });
    }
    print_heap("hull of 100 points in the cube", [] { make_hull(false, 100); });
    print_heap("hull of 10,000 points in the cube", [] { make_hull(false, 10000); });
    print_heap("hull of 10,000 points of a shell", [] { make_hull(true, 10000); });
    print_heap("matrix, 24 x 24", [] { malloc_matrix(24, 24); });
    print_heap("URL of 77 characters",
               [] { url_alloc("https://operator:secret@camera-7.example:8443/axis/ptz/move.cgi?pan=12&zoom=3"); });
    make_request();
    print_heap("list of 100 names of 20 characters", [] {
        static name_list list;
        for (int i = 0; i < 100; ++i)
            add_to_names(&list, "/srv/rec/picture.jpg");
    });
    return EXIT_SUCCESS;
}
