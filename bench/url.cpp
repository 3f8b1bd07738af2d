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

// add_conversion("url_encode", ...): ours, and libcurl's function that returns new text.
template <class Ours, class Theirs>
void add_conversion(const std::string &name, double factor, const std::string &text, Ours ours,
                    [[maybe_unused]] Theirs theirs) {
    ratios::add(name, "vela", text.size(), [=, result = std::string(3 * text.size() + 5, '\0')]() mutable {
        return ours(text.data(), static_cast<uint32_t>(text.size()), result.data(),
                    static_cast<uint32_t>(result.size()));
    });
#ifdef HAVE_LIBCURL
    static CURL *const curl = curl_easy_init();
    ratios::add(name, "libcurl", text.size(),
                [=] { curl_free(theirs(curl, text.data(), static_cast<int>(text.size()))); });
#endif
    ratios::target(name, factor, {"libcurl"});
}

const bool registered = [] {
    for (const size_t length : {16, 64, 4096}) {
        const std::string text = mixed_text(length), after = "/" + std::to_string(length);
#ifdef HAVE_LIBCURL
        const auto escape = curl_easy_escape;
        const auto unescape = [](CURL *curl, const char *code, int size) {
            int length_of_bytes;
            return curl_easy_unescape(curl, code, size, &length_of_bytes);
        };
#else
        constexpr int escape = 0, unescape = 0;
#endif
        add_conversion("url_encode" + after, 3, text, url_encode, escape);
        add_conversion("url_decode" + after, 1.5, encoded(text), url_decode, unescape);
    }
    ratios::add("url_alloc and url_free", "vela", 1, [] { url_free(url_alloc(kUrl)); });
#ifdef HAVE_LIBURIPARSER
    ratios::add("url_alloc and url_free", "uriparser", 1, [] {
        UriUriA uri;
        const char *error;
        const bool is_parsed = uriParseSingleUriA(&uri, kUrl, &error) == URI_SUCCESS;
        uriFreeUriMembersA(&uri);
        return is_parsed;
    });
#endif
    ratios::target("url_alloc and url_free", 1.5, {"uriparser"});
    return true;
}();

} // namespace
