// The hosts that vela::url::parse() finds in hostile texts, beside those that others find.
#include "support.hpp"
#include <vela/cpp/url.hpp>

namespace {

// A host with its port, "" for none; "=": as the library; "-": refused. The library's errors are in angle brackets.
// `node`: new URL() of Node 20.20.2, as browsers. `curl`: curl_url_set() of libcurl 7.88.1. `python`: urlsplit() of
// Python 3.11.7.
const struct {
    std::string_view text, vela, node, curl, python;
} kRows[] = {
    // clang-format off
    {"http://good.example/", "good.example", "=", "=", "="},
    {"http://user@trusted:80@evil.example/x", "<user>", "evil.example", "=", "evil.example"},
    {"http://x@trusted@evil.example/", "<user>", "evil.example", "=", "evil.example"},
    {"rtsp://admin:p@ss@host/a", "<user>", "host", "=", "host"},
    {"rtsp://admin:p%40ss@host/a", "host", "=", "=", "="},
    {"http://trusted@evil.example/", "evil.example", "=", "=", "="},
    {"http://trusted:80@evil.example/", "evil.example", "=", "=", "="},
    {"http://trusted%40evil.example/", "trusted%40evil.example", "-", "-", "="},
    {"http://trusted:@evil.example/", "evil.example", "=", "=", "="},
    {"http://@evil.example/", "evil.example", "=", "=", "="},
    {"http://:@evil.example/", "evil.example", "=", "=", "="},
    {"http://@/", "<host>", "=", "=", ""},
    {"http://a@:80/", "<host>", "=", "=", ":80"},
    {"http://@@evil.example/", "<user>", "evil.example", "=", "evil.example"},
    {"http://trusted\\@evil.example/", "<user>", "trusted", "evil.example", "evil.example"},
    {"http://evil.example\\@trusted/", "<user>", "evil.example", "trusted", "trusted"},
    {"http://trusted#@evil.example/", "trusted", "=", "=", "="},
    {"http://trusted?@evil.example/", "trusted", "=", "=", "="},
    {"http://trusted/@evil.example/", "trusted", "=", "=", "="},
    {"http://trusted;@evil.example/", "evil.example", "=", "=", "="},
    {"http://trusted%00@evil.example/", "evil.example", "=", "=", "="},
    {"http://trusted\t@evil.example/", "<user>", "evil.example", "=", "evil.example"},
    {"http://trus\tted/", "<host>", "trusted", "=", "trusted"},
    {"http://trus\nted/", "<host>", "trusted", "=", "trusted"},
    {"http://trus\rted/", "<host>", "trusted", "=", "trusted"},
    {"http://trus ted/", "<host>", "=", "=", "trus ted"},
    {"http://trusted /", "<host>", "=", "=", "trusted "},
    {"http:// trusted/", "<host>", "=", "=", " trusted"},
    {"http://trusted\001/", "<host>", "=", "=", "trusted\001"},
    {"http://trusted\177/", "<host>", "=", "=", "trusted\177"},
    {"http://trusted\013/", "<host>", "=", "=", "trusted\013"},
    {" http://trusted/", "<scheme>", "trusted", "=", "trusted"},
    {"\thttp://trusted/", "<scheme>", "trusted", "=", "trusted"},
    {"http://trusted/ ", "<rest>", "trusted", "=", "trusted"},
    {"http://trusted/a b", "<rest>", "trusted", "=", "trusted"},
    {"http://trusted/a\nb", "<rest>", "trusted", "=", "trusted"},
    {"http://trusted/%zz", "<rest>", "trusted", "trusted", "trusted"},
    {"http://trusted/%4", "<rest>", "trusted", "trusted", "trusted"},
    {"http://trusted/?a=[1]", "<rest>", "trusted", "trusted", "trusted"},
    {"http://trusted/?a|b", "<rest>", "trusted", "trusted", "trusted"},
    {"http://trusted/#a#b", "<rest>", "trusted", "trusted", "trusted"},
    {"http://trusted/\\..\\x", "<rest>", "trusted", "trusted", "trusted"},
    {"http://trusted\\evil.example/", "<host>", "trusted", "=", "trusted\\evil.example"},
    {"http://trusted<evil.example/", "<host>", "=", "=", "trusted<evil.example"},
    {"http://trusted>evil.example/", "<host>", "=", "=", "trusted>evil.example"},
    {"http://trusted\"evil.example/", "<host>", "trusted\"evil.example", "=", "trusted\"evil.example"},
    {"http://trusted^evil.example/", "<host>", "=", "=", "trusted^evil.example"},
    {"http://trusted`evil.example/", "<host>", "trusted`evil.example", "=", "trusted`evil.example"},
    {"http://trusted{evil}.example/", "<host>", "trusted{evil}.example", "=", "trusted{evil}.example"},
    {"http://trusted|evil.example/", "<host>", "=", "trusted|evil.example", "trusted|evil.example"},
    {"http://trus%74ed/", "trus%74ed", "trusted", "trusted", "="},
    {"http://trusted%2Fevil.example/", "trusted%2Fevil.example", "-", "-", "="},
    {"http://trusted%3F.evil.example/", "trusted%3F.evil.example", "-", "-", "="},
    {"http://trusted%20/", "trusted%20", "-", "-", "="},
    {"http://trusted%/", "<host>", "=", "trusted%", "trusted%"},
    {"http://trusted%zz/", "<host>", "=", "trusted%zz", "trusted%zz"},
    {"http://[::1]/", "[::1]", "=", "=", "="},
    {"http://[::1]:80/", "[::1]:80", "[::1]", "=", "="},
    {"http://[::1]:/", "[::1]:", "[::1]", "[::1]", "[::1]"},
    {"http://[::1]80/", "<port>", "=", "=", "[::1]"},
    {"http://[::1]x80/", "<port>", "=", "=", "[::1]"},
    {"http://[::1]@evil.example/", "<user>", "evil.example", "evil.example", "evil.example"},
    {"http://[::1].evil.example/", "<port>", "=", "=", "[::1]"},
    {"http://[::1", "<host>", "=", "=", "="},
    {"http://::1]/", "<port>", "=", "=", "="},
    {"http://::1/", "<port>", "=", "=", "="},
    {"http://[::1]]/", "<port>", "=", "=", "[::1]"},
    {"http://[[::1]]/", "<host>", "=", "=", "="},
    {"http://[]/", "<host>", "=", "=", "="},
    {"http://[:]/", "<host>", "=", "=", "="},
    {"http://[:::]/", "<host>", "=", "=", "="},
    {"http://[1::2::3]/", "<host>", "=", "=", "="},
    {"http://[1:2:3:4:5:6:7]/", "<host>", "=", "=", "="},
    {"http://[1:2:3:4:5:6:7:8]/", "[1:2:3:4:5:6:7:8]", "=", "=", "="},
    {"http://[1:2:3:4:5:6:7:8:9]/", "<host>", "=", "=", "="},
    {"http://[1:2:3:4:5:6:7::]/", "[1:2:3:4:5:6:7::]", "[1:2:3:4:5:6:7:0]", "=", "="},
    {"http://[1:2:3:4:5:6:7:8::]/", "<host>", "=", "=", "="},
    {"http://[12345::]/", "<host>", "=", "=", "="},
    {"http://[::ffff:1.2.3.4]/", "[::ffff:1.2.3.4]", "[::ffff:102:304]", "=", "="},
    {"http://[::ffff:1.2.3.256]/", "<host>", "=", "=", "="},
    {"http://[::ffff:1.2.3]/", "<host>", "=", "=", "="},
    {"http://[::1.2.3.04]/", "<host>", "=", "=", "="},
    {"http://[1.2.3.4]/", "<host>", "=", "=", "="},
    {"http://[fe80::1%25eth0]/", "<host>", "=", "[fe80::1]", "[fe80::1%25eth0]"},
    {"http://[v1.x]/", "<host>", "=", "=", "v1.x"},
    {"http://[evil.example]/", "<host>", "=", "=", "="},
    {"http://trusted:80:90/", "<port>", "=", "=", "="},
    {"http://trusted:99999/", "<port>", "=", "=", "="},
    {"http://trusted:65536/", "<port>", "=", "=", "="},
    {"http://trusted:65535/", "trusted:65535", "=", "=", "="},
    {"http://trusted:4294967376/", "<port>", "=", "=", "="},
    {"http://trusted:0080/", "trusted:0080", "trusted", "trusted:80", "trusted:80"},
    {"http://trusted:/", "trusted:", "trusted", "trusted", "trusted"},
    {"http://trusted:-1/", "<port>", "=", "=", "="},
    {"http://trusted:+80/", "<port>", "=", "=", "="},
    {"http://trusted: 80/", "<port>", "=", "=", "="},
    {"http://trusted:8 0/", "<port>", "=", "=", "="},
    {"http://trusted:0x50/", "<port>", "=", "=", "="},
    {"http://trusted:80x/", "<port>", "=", "=", "="},
    {"http://trusted:%38%30/", "<port>", "=", "=", "="},
    {"http://:80/", "<host>", "=", "=", ":80"},
    {"http:///evil.example/", "<host>", "evil.example", "evil.example", ""},
    {"http:/evil.example/", "<host>", "evil.example", "evil.example", ""},
    {"http:evil.example/", "<authority>", "evil.example", "=", ""},
    {"HTTP:///evil.example/", "<host>", "evil.example", "evil.example", ""},
    {"http:////evil.example/", "<host>", "evil.example", "=", ""},
    {"http:\\\\evil.example/", "<authority>", "evil.example", "=", ""},
    {"ftp:/evil.example/", "<host>", "evil.example", "evil.example", ""},
    {"s:/evil.example/", "", "=", "evil.example", "="},
    {"s:", "", "=", "-", "="},
    {"s:///evil.example/", "", "=", "evil.example", "="},
    {"file:///etc/passwd", "", "=", "=", "="},
    {"file://host/etc", "host", "=", "-", "="},
    {"mailto:a@b", "<authority>", "", "=", ""},
    {"javascript:alert(1)", "<authority>", "", "=", ""},
    {"//evil.example/", "<scheme>", "=", "=", "evil.example"},
    {"://evil.example/", "<scheme>", "=", "=", ""},
    {"1http://evil.example/", "<scheme>", "=", "evil.example", ""},
    {"ht%74p://evil.example/", "<scheme>", "=", "=", ""},
    {"http//evil.example/", "<scheme>", "=", "=", ""},
    {"svn+ssh://evil.example/", "<scheme>", "evil.example", "evil.example", "evil.example"},
    {"http://0x7f.1/", "0x7f.1", "127.0.0.1", "127.0.0.1", "="},
    {"http://2130706433/", "2130706433", "127.0.0.1", "127.0.0.1", "="},
    {"http://127.1/", "127.1", "127.0.0.1", "127.0.0.1", "="},
    {"http://0177.0.0.1/", "0177.0.0.1", "127.0.0.1", "127.0.0.1", "="},
    {"http://1.2.3.256/", "1.2.3.256", "-", "=", "="},
    {"http://TRUSTED/", "TRUSTED", "=", "=", "="},
    {"http://trusted./", "trusted.", "=", "=", "="},
    {"http://.../", "...", "=", "=", "="},
    {"http://tr\303\274sted/", "<host>", "xn--trsted-4ya", "tr\303\274sted", "tr\303\274sted"},
    {"http://trusted\343\200\202evil.example/", "<host>", "trusted.evil.example", "trusted\343\200\202evil.example", "trusted\343\200\202evil.example"},
    {"http://\342\204\200.example/", "<host>", "=", "\342\204\200.example", "="},
    {"http://u\303\274@trusted/", "<user>", "trusted", "trusted", "trusted"},
    {"http://trusted/\303\274", "<rest>", "trusted", "trusted", "trusted"},
    // clang-format on
};

std::string host_of(std::string_view text) {
    const vela::url::error error = vela::url::check(text);
    const std::optional<vela::url> one = vela::url::parse(text);
    if (one.has_value() != (error == vela::url::error::none))
        return "contradiction";
    constexpr const char *errors[] = {"", "<scheme>", "<authority>", "<user>", "<host>", "<port>", "<rest>"};
    if (!one)
        return errors[static_cast<int>(error)];
    return std::string(one->host().value_or("")) + (one->port() ? ":" : "") + std::string(one->port().value_or(""));
}

} // namespace

TEST(hosts_in_which_others_differ_are_refused) {
    std::string wrong;
    for (const auto &row : kRows) {
        if (const std::string host = host_of(row.text); host != row.vela)
            wrong.append("\n").append(row.text).append(" has ").append(host).append(", not ").append(row.vela);
        if (row.vela.empty() || row.vela.starts_with('<') || row.vela == "evil.example")
            continue;
        for (const std::string_view other : {row.node, row.curl, row.python})
            if (other == "evil.example")
                wrong.append("\n").append(row.text).append(" leads others elsewhere");
    }
    ck_assert_msg(wrong.empty(), "%s", wrong.c_str());
}
