// URLs parsed and built, and queries parsed.
#include "models/cpp_url.hpp"
#include "support.hpp"

using namespace std::literals;
using namespace vela;

namespace {

std::string shown_parts(const std::optional<url> &one) {
    std::string list = one ? std::string(one->scheme()) : "nothing";
    if (one)
        for (const auto &part :
             {one->user(), one->password(), one->host(), one->port(), one->path(), one->query(), one->fragment()})
            list += part ? " <" + std::string(*part) + ">" : " -";
    return list;
}

std::string built(const url::builder &builder) { return builder.build().value_or("nothing"); }

} // namespace

TEST(a_fragment_is_part_of_no_other_component) {
    const struct {
        std::string_view text;
        const char *parts, *parts_as_is;
    } rows[] = {{"s://u:p@h:8080/a/b?x=1#top", "s <u> <p> <h> <8080> </a/b> <x=1> <top>", "same"},
                {"s://h#a?b/c@d", "s - - <h> - - - <a?b/c@d>", "same"},
                {"s://h#a?b/c@d#e", "nothing", "s - - <h> - - - <a?b/c@d#e>"},
                {"s:/h/?#", "s - - - - </h/> <> <>", "s - - <h> - </> <> <>"},
                {" s:/h/?#", "nothing", "s - - <h> - </> <> <>"},
                {"s:", "s - - - - - - -", "same"},
                {"s:?//h#//h", "s - - - - - <//h> <//h>", "same"},
                {"s:////h//", "s - - - - <//h//> - -", "same"},
                {"mailto:a@b", "nothing", "mailto <a> - <b> - - - -"},
                {"s://u@t:80@e", "nothing", "s <u> - <t> <80@e> - - -"},
                {"s://[::1]:80", "s - - <[::1]> <80> - - -", "same"},
                {"#s://h", "nothing", "same"},
                {"s://h\0x"sv, "nothing", "same"},
                {"svn+ssh://h", "nothing", "same"}};
    for (const auto &[text, parts, parts_as_is] : rows) {
        assert_text_eq(shown_parts(url::parse(text)), std::string(parts));
        assert_text_eq(shown_parts(url::parse_as_is(text)), parts_as_is == "same"s ? parts : parts_as_is);
    }
    url one = value_of(url::parse("s://h/p"));
    url moved = std::move(one);
    ck_assert_str_eq(moved.get()->path, "/p");
    url_record *const record = moved.release();
    ck_assert_str_eq(record->host, "h");
    url_free(record);
}

TEST(a_port_is_a_number_of_sixteen_bits) {
    const std::pair<const char *, int> rows[] = {
        {"s://h:0", 0},      {"s://h:65535", 65535}, {"s://h:0080", 80}, {"s://h", -1},    {"s://h:", -1},
        {"s://h:65536", -1}, {"s://h:-1", -1},       {"s://h:+1", -1},   {"s://h: 1", -1}, {"s://h:80x", -1}};
    for (const auto &[text, number] : rows) {
        const std::optional<int> port = value_of(url::parse_as_is(text)).port_number();
        ck_assert_msg(port.value_or(-1) == number, "%s has port %d", text, port.value_or(-1));
    }
}

TEST(names_may_repeat_and_values_may_be_missing) {
    const query one("a=1&b&&a=2+3=4&=x&a%3Db=%zz%4&");
    assert_text_eq(model::listed(one), "[a][1][b][][a][2 3=4][][x][a=b][%zz%4]");
    ck_assert_uint_eq(one.size(), 5);
    ck_assert(one.contains("b"));
    ck_assert(!one.contains("c"));
    ck_assert(!one.get("A").has_value());
    assert_text_eq(std::string(one.get("a").value_or("-")), "1");
    ck_assert(one.get_all("a") == (std::vector<std::string_view>{"1", "2 3=4"}));
    ck_assert(one.get_all("c").empty());
    ck_assert(query("&&").empty());
}

TEST(each_component_has_its_own_encoding) {
    assert_text_eq(built(url::builder("https", "camera")
                             .user("a@b", ":/")
                             .port(8443)
                             .segment("x y/z+")
                             .segment("")
                             .parameter("q r", "1+1&=%")
                             .parameter("", "~")
                             .fragment("a#b c")),
                   "https://a%40b:%3A%2F@camera:8443/x%20y%2Fz+/?q+r=1%2B1%26%3D%25&=~#a%23b%20c");
    assert_text_eq(built(url::builder().segment("\xC3\xA4\0"sv).parameter("a", "b")), "/%C3%A4%00?a=b");
    assert_text_eq(built(url::builder("file", "").segment("etc")), "file:///etc");
    assert_text_eq(url::encode_segment("a/b +~"), "a%2Fb%20+~");
    for (const char *address : {"fe80::1", "[fe80::1]"})
        assert_text_eq(built(url::builder("svn+ssh", address).segment("r")), "svn+ssh://[fe80::1]/r");
}

TEST(what_would_make_another_url_is_refused) {
    // clang-format off
    for (const url::builder &wrong : {
        url::builder("", "h"), url::builder("1s", "h"), url::builder("s:", "h"), url::builder("s", "a:b/c"),
        url::builder("s", "[::1"), url::builder("s", "[h]"), url::builder("s", "h").segment(".."),
        url::builder("s", "h").segment("."), url::builder("s", "").port(1), url::builder().user("u"),
        url::builder().segment("").segment("h")})
        assert_text_eq(built(wrong), "nothing");
    // clang-format on
    assert_text_eq(built(url::builder("s", "h/?#@").segment("...")), "s://h%2F%3F%23%40/...");
    assert_text_eq(built(url::builder("s", "[]")), "s://%5B%5D");
}

TEST(any_text_survives_encoding_and_decoding) {
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round)
        model::check_query(random_text(random, random() % 12, round % 2 ? "&&==%%+a4fG#/." : any_byte()));
}

// Texts put together of what matters to the grammar.
TEST(any_text_is_a_url_or_not) {
    std::mt19937 random(12);
    const char *const pieces[] = {"s",      ":",     "//", "/",     "@",       "[",  "]",    "::",  "1",
                                  "1:2:3:", "0",     "0a", ":ffff", "1.2.3.4", "..", "255",  "256", "%41",
                                  "%",      "a-b_c", "?",  "#",     "\\",      " ",  "\xC3", "|"};
    const char *const beginnings[] = {"s:", "s://", "http://", "s://[", "Ws:/", "s://[1:2:", "s://u@", "s://h:", ""};
    for (int round = 0; round < 10000; ++round) {
        std::string text = beginnings[random() % std::size(beginnings)];
        for (auto count = random() % 7; count; --count)
            text += pieces[random() % std::size(pieces)];
        model::check_url(random() % 3 ? text : text + "]:80/");
    }
}
