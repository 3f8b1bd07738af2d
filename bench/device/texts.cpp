// Base64, requests, command lines, text, URLs and UUIDs.
#include "device.hpp"
#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vela/base64.h>
#include <vela/cgi.h>
#include <vela/cmdline.h>
#include <vela/text.h>
#include <vela/url.h>
#include <vela/uuid.h>

namespace {

constexpr uint32_t kSample = 3072;

std::string sample() {
    std::mt19937 random(1);
    std::string bytes(kSample, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// The sample's text in lines of `line` characters.
std::string sample_text(size_t line) {
    std::string text(base64_encode_len(nullptr, kSample), '\0'), lines;
    base64_encode(sample().data(), kSample, text.data(), static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i < text.size(); i += line)
        lines += text.substr(i, line) + "\n";
    return lines;
}

auto encoding() {
    return [bytes = sample(), text = std::string(base64_encode_len(nullptr, kSample), '\0')]() mutable {
        base64_encode(bytes.data(), kSample, text.data(), static_cast<uint32_t>(text.size()));
    };
}

auto decoding(size_t line) {
    return [text = sample_text(line), bytes = std::string(sample_text(line).size(), '\0')]() mutable {
        base64_decode(text.data(), static_cast<uint32_t>(text.size()), bytes.data(),
                      static_cast<uint32_t>(bytes.size()));
    };
}

// Typical form text; one character in eight is percent-encoded.
constexpr char kText[] =
    "name=Gate camera & user=M\xc3\xbcller; path=/srv/rec 07.avi, note: check the lens before noon";
constexpr uint32_t kLength = sizeof kText - 1;
constexpr char kUrl[] = "https://operator:secret@camera-7.example:8443/axis/ptz/move.cgi?pan=12&zoom=3";
static_assert(sizeof kUrl - 1 == 77);

const device::cases registered([] {
    const auto characters = [](size_t line) { return static_cast<double>(sample_text(line).size()); };
    device::add("base64_encode", "byte", kSample, encoding);
    device::add("base64_decode", "byte", characters(kSample * 2), [] { return decoding(kSample * 2); });
    device::add("base64_decode/lines", "byte", characters(76), [] { return decoding(76); });

    // A request with 30 parameters and 10 cookies.
    device::add("cgi_setup", "request", 1, [] {
        std::string query, cookies;
        for (int i = 0; i < 30; ++i)
            query += (i ? "&parameter" : "parameter") + std::to_string(i) + "=value+%26" + std::to_string(i);
        for (int i = 0; i < 10; ++i)
            cookies += (i ? "; cookie" : "cookie") + std::to_string(i) + "=0123456789abcdef";
        setenv("REQUEST_METHOD", "GET", 1);
        setenv("QUERY_STRING", query.c_str(), 1);
        setenv("HTTP_COOKIE", cookies.c_str(), 1);
        return [] {
            cgi_request *cgi;
            if (cgi_setup(&cgi) == 0)
                cgi_cleanup(cgi);
        };
    });

    constexpr unsigned kArguments = 12;
    device::add("cmdline_getopt", "argument", kArguments, [] {
        static char program[] = "program", cluster[] = "-vq", suite[] = "--suite", name[] = "resample",
                    verbose[] = "--verbose", output[] = "-o", operand[] = "file";
        const std::array<char *, kArguments + 1> given = {program, cluster, suite,   name,    operand, verbose, output,
                                                          operand, suite,   cluster, operand, output,  cluster};
        return [given] {
            static constexpr cmdline_option options[] = {
                {'F', "nofork", "", 0},
                {'v', "verbose", "", 0},
                {'q', "quiet", "", 0},
                {'s', "suite", "", CMDLINE_REQUIRED},
                {'o', "output", "", CMDLINE_OPTIONAL},
                {},
            };
            std::array<char *, kArguments + 1> argv = given;
            cmdline_reset();
            while (cmdline_getopt(kArguments + 1, argv.data(), options) >= 0)
                ;
        };
    });

    constexpr uint32_t kBytes = 1024;
    device::add("bin2hex", "byte", kBytes, [] {
        return [bytes = std::string(kBytes, '\xA5'), text = std::string(2 * kBytes, '\0')]() mutable {
            bin2hex(reinterpret_cast<const uint8_t *>(bytes.data()), kBytes, text.data());
        };
    });
    device::add("hex2bin", "byte", kBytes, [] {
        std::string text = "0123456789abcdefABCDEF9876543210";
        while (text.size() < 2 * kBytes)
            text += text;
        return [text, bytes = std::string(kBytes, '\0')]() mutable {
            hex2bin(text.data(), 2 * kBytes, reinterpret_cast<uint8_t *>(bytes.data()));
        };
    });

    device::add("url_encode", "byte", kLength, [] {
        return [code = std::string(3 * kLength + 5, '\0')]() mutable {
            url_encode(kText, kLength, code.data(), static_cast<uint32_t>(code.size()));
        };
    });
    std::string code(3 * kLength + 5, '\0');
    code.resize(static_cast<size_t>(url_encode(kText, kLength, code.data(), static_cast<uint32_t>(code.size()))));
    device::add("url_decode", "byte", static_cast<double>(code.size()), [code] {
        return [code, bytes = std::string(code.size() + 1, '\0')]() mutable {
            url_decode(code.data(), static_cast<uint32_t>(code.size()), bytes.data(),
                       static_cast<uint32_t>(bytes.size()));
        };
    });
    device::add("url_alloc", "URL of 77 characters", 1, [] { return [] { url_free(url_alloc(kUrl)); }; });

    device::add("uuid_scan", "UUID", 1, [] {
        return [] {
            uint8_t uuid[16];
            uuid_scan("{00112233-4455-6677-8899-aabbccddeeff}", uuid);
        };
    });
    device::add("uuid_sprint", "UUID", 1, [] {
        return [] {
            static constexpr uint8_t uuid[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                                 136, 153, 170, 187, 204, 221, 238, 255};
            char text[39];
            uuid_sprint(text, uuid);
        };
    });
});

} // namespace
