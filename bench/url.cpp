#include "ratios.hpp"
#include <random>
#include <string>
#include <vela/url.h>
#ifdef HAVE_LIBCURL
#include <curl/curl.h>
#endif
#ifdef HAVE_LIBURIPARSER
#include <uriparser/Uri.h>
#endif

namespace {

constexpr char kUrl[] = "https://operator:secret@camera-7.example:8443/axis/ptz/move.cgi?pan=12&zoom=3";
static_assert(sizeof kUrl - 1 == 77);

// Words, spaces and the punctuation of form text: one character in eight is encoded with a percent sign.
std::string mixed_text(size_t length) {
    std::mt19937 random(1);
    std::string text;
    while (text.size() < length) {
        for (unsigned letters = 1 + random() % 8; letters > 0; --letters)
            text += static_cast<char>('a' + random() % 26);
        text += random() % 3 ? "&=/.,-\xc3\xa4"[random() % 8] : ' ';
    }
    text.resize(length);
    return text;
}

std::string encoded(const std::string &text) {
    std::string code(3 * text.size() + 5, '\0');
    code.resize(static_cast<size_t>(
        url_encode(text.data(), static_cast<uint32_t>(text.size()), code.data(), static_cast<uint32_t>(code.size()))));
    return code;
}

void count(benchmark::State &state, size_t items) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
}

void add_encode(size_t length, const std::string &name) {
    const std::string text = mixed_text(length);
    ratios::add(name, "vela", [text](benchmark::State &state) {
        std::string code(3 * text.size() + 5, '\0');
        for (auto _ : state)
            benchmark::DoNotOptimize(url_encode(text.data(), static_cast<uint32_t>(text.size()), code.data(),
                                                static_cast<uint32_t>(code.size())));
        count(state, text.size());
    });
#ifdef HAVE_LIBCURL
    ratios::add(name, "libcurl", [text](benchmark::State &state) {
        CURL *curl = curl_easy_init();
        for (auto _ : state)
            curl_free(curl_easy_escape(curl, text.data(), static_cast<int>(text.size())));
        curl_easy_cleanup(curl);
        count(state, text.size());
    });
#endif
    ratios::bar(name, 3, {"libcurl"});
}

void add_decode(size_t length, const std::string &name) {
    const std::string code = encoded(mixed_text(length));
    ratios::add(name, "vela", [code](benchmark::State &state) {
        std::string bytes(code.size() + 1, '\0');
        for (auto _ : state)
            benchmark::DoNotOptimize(url_decode(code.data(), static_cast<uint32_t>(code.size()), bytes.data(),
                                                static_cast<uint32_t>(bytes.size())));
        count(state, code.size());
    });
#ifdef HAVE_LIBCURL
    ratios::add(name, "libcurl", [code](benchmark::State &state) {
        CURL *curl = curl_easy_init();
        int length_of_bytes;
        for (auto _ : state)
            curl_free(curl_easy_unescape(curl, code.data(), static_cast<int>(code.size()), &length_of_bytes));
        curl_easy_cleanup(curl);
        count(state, code.size());
    });
#endif
    ratios::bar(name, 1.5, {"libcurl"});
}

const bool registered = [] {
    add_encode(16, "url_encode/16");
    add_encode(64, "url_encode/64");
    add_encode(4096, "url_encode/4096");
    add_decode(16, "url_decode/16");
    add_decode(64, "url_decode/64");
    add_decode(4096, "url_decode/4096");
    ratios::add("url_alloc and url_free", "vela", [](benchmark::State &state) {
        for (auto _ : state)
            url_free(url_alloc(kUrl));
        count(state, 1);
    });
#ifdef HAVE_LIBURIPARSER
    ratios::add("url_alloc and url_free", "uriparser", [](benchmark::State &state) {
        for (auto _ : state) {
            UriUriA uri;
            const char *error;
            if (uriParseSingleUriA(&uri, kUrl, &error) != URI_SUCCESS)
                state.SkipWithError("not parsed");
            uriFreeUriMembersA(&uri);
        }
        count(state, 1);
    });
#endif
    ratios::bar("url_alloc and url_free", 1.5, {"uriparser"});
    return true;
}();

} // namespace
