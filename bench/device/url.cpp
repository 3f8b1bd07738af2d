#include "device.hpp"
#include <vela/url.h>

namespace {

// Typical form text; one character in eight is percent-encoded.
constexpr char kText[] =
    "name=Gate camera & user=M\xc3\xbcller; path=/srv/rec 07.avi, note: check the lens before noon";
constexpr uint32_t kLength = sizeof kText - 1;
constexpr char kUrl[] = "https://operator:secret@camera-7.example:8443/axis/ptz/move.cgi?pan=12&zoom=3";
static_assert(sizeof kUrl - 1 == 77);

const device::cases registered([] {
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
});

} // namespace
