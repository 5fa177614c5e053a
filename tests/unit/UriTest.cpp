#include "platform/foundation/Uri.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"

namespace Platform {
namespace {

using namespace std::string_literals;

TEST(UriTest, AbsoluteUrisKeepTheirParts) {
    const Uri uri("https://portal.example/docs/a.pdf?lang=de#top");
    EXPECT_EQ(uri.Scheme(), "https");
    EXPECT_EQ(uri.Host(), "portal.example");
    EXPECT_EQ(uri.AbsolutePath(), "/docs/a.pdf");
    EXPECT_EQ(uri.Query(), "lang=de");
    EXPECT_EQ(uri.Fragment(), "top");
    EXPECT_EQ(Uri("tel:123").AbsolutePath(), "123");
}

struct Parts {
    const char* text;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
    const char* query;
    const char* fragment;
};

// The answers libcurl's URL parser, which the app used before, gives for the same texts: origins
// (scheme, host, port) and paths are what the app's link and cookie checks compare.
TEST(UriTest, HierarchicalUrisReadAsBefore) {
    const Parts cases[] = {
        {"HTTP://Portal.Example", "http", "Portal.Example", "80", "/", "", ""},
        {"https://h:0443/a/./b/../c?x#y", "https", "h", "443", "/a/c", "x", "y"},
        {"ftp://u:p@files.example/x", "ftp", "files.example", "21", "/x", "", ""},
        {"ftps://h/", "ftps", "h", "990", "/", "", ""},
        {"ws://h/", "ws", "h", "80", "/", "", ""},
        {"wss://h/", "wss", "h", "443", "/", "", ""},
        {"tessrin://scancode/1", "tessrin", "scancode", "", "/1", "", ""},
        {"http://h:8080", "http", "h", "8080", "/", "", ""},
        {"http://h/a/b/../../../c", "http", "h", "80", "/c", "", ""},
        {"http://h//a", "http", "h", "80", "//a", "", ""},
        // Escapes as written, valid or not, and never read as dot segments.
        {"http://h/%7e/%2e%2e/a%2Fb?q=100%&r=%41#%zz", "http", "h", "80", "/%7e/%2e%2e/a%2Fb", "q=100%&r=%41",
         "%zz"},
        {"http://h/caf\xC3\xA9?\xC3\xA9#\xC3\xA9", "http", "h", "80", "/caf\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"http://h/a#b#c?d", "http", "h", "80", "/a", "", "b#c?d"},
        {"http://portal%2Eexample/", "http", "portal.example", "80", "/", "", ""},
        {"http://m\xC3\xBCnchen.example/", "http", "m\xC3\xBCnchen.example", "80", "/", "", ""},
        {"http://[::1]:8080/x", "http", "[::1]", "8080", "/x", "", ""},
        {"http://[fe80::1%25eth0]/", "http", "[fe80::1]", "80", "/", "", ""},
        // One to three slashes lead to the host, as a browser reads them.
        {"http:/portal.example/x", "http", "portal.example", "80", "/x", "", ""},
        {"https:///portal.example/x", "https", "portal.example", "443", "/x", "", ""},
        {"file:///home/u/a%20b.pdf", "file", "", "0", "/home/u/a%20b.pdf", "", ""},
        {"file://localhost/a", "file", "", "0", "/a", "", ""},
        {"file:/a", "file", "", "0", "/a", "", ""},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.text);
        const Uri uri(expected.text);
        EXPECT_EQ(uri.Scheme(), expected.scheme);
        EXPECT_EQ(uri.Host(), expected.host);
        EXPECT_EQ(uri.Port(), expected.port);
        EXPECT_EQ(uri.AbsolutePath(), expected.path);
        EXPECT_EQ(uri.Query(), expected.query);
        EXPECT_EQ(uri.Fragment(), expected.fragment);
    }
}

// Refused as before: text where another parser (the browser's) could find another host or port (a "#"
// decoded in the host would end it early there).
TEST(UriTest, MalformedHierarchicalUrisAreRejected) {
    for (const std::string& text : {"http://a@b@c/"s,
                                    "http://h\\evil.example/"s,
                                    "http://h!/"s,
                                    "http://h%2F/"s,
                                    "https://evil.example%23.portal.example/"s,
                                    "http://h%00/"s,
                                    "http://h:99999/"s,
                                    "http://h:65536/"s,
                                    "http://h:abc/"s,
                                    "http://h:-1/"s,
                                    "http://h:80:80/"s,
                                    "http://"s,
                                    "http:///"s,
                                    "http://:80/"s,
                                    "http:////h/"s,
                                    "http://[::1/"s,
                                    "http://[v1.x]/"s,
                                    "http://[::1]x/"s,
                                    "foo://[fe80::1%25eth0]A[x]/"s,
                                    "http://[:%25:1]/"s,
                                    "http://h/a b"s,
                                    "http://h/?a b"s,
                                    "file://other.example/etc/passwd"s,
                                    "file://u@localhost/a"s,
                                    "http://h/" + std::string(8'000'000, 'a')}) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_THROW(Uri{text}, Error);
    }
}

// Texts a browser (WHATWG URL parsing) reads with another authority than RFC 3986 and GLib: a backslash
// is a slash to it, so it ends the authority there; it finds the host of a web URL without slashes; it
// drops tabs and line breaks, which RFC 3986 does not allow. Each would give the app and the engine two
// origins for one URL, so none is read. The browser's host is noted beside each.
TEST(UriTest, TextsABrowserReadsWithAnotherAuthorityAreRejected) {
    const struct {
        std::string text;
        const char* browserHost;
    } cases[] = {
        {"http://evil.example\\@127.0.0.1/portal/x", "evil.example"},
        {"https://127.0.0.1:18443\\@evil.example/x", "127.0.0.1"},
        {"http://evil.example\\.127.0.0.1/", "evil.example"},
        {"http:\\\\evil.example\\@127.0.0.1/portal/x", "evil.example"},
        {"http:/\\evil.example/x", "evil.example"},
        {"http:\\/evil.example/x", "evil.example"},
        {"http:evil.example/portal/x", "evil.example"},
        {"HTTPS:evil.example", "evil.example"},
        {"ws:evil.example/x", "evil.example"},
        {"file:\\\\evil.example\\share\\x", "evil.example"},
        {"file:/\\evil.example/x", "evil.example"},
        {"file://evil.example\\@localhost/x", "evil.example"},
        {"http://127.0.0.1\t.evil.example/", "127.0.0.1.evil.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THROW(Uri{c.text}, Error) << "a browser reads host " << c.browserHost;
    }
    // A backslash after the authority leaves the origin alone: the path is read as before.
    EXPECT_EQ(Uri("http://127.0.0.1/a\\b?c\\d").AbsolutePath(), "/a\\b");
    EXPECT_EQ(Uri("file:///tmp/a\\b.pdf").AbsolutePath(), "/tmp/a\\b.pdf");
    EXPECT_EQ(Uri("mailto:a\\b@mail.example").AbsolutePath(), "a\\b@mail.example");
    EXPECT_EQ(Uri("tel:+100200300").Scheme(), "tel");
}

// A control character could make the parser see less than the text holds (a NUL ends a C string).
TEST(UriTest, TextWithAControlCharacterIsRejected) {
    for (const std::string& text : {"http://host/a.pdf\0.html"s, "http://host/a\nb"s, "http://ho\tst/"s,
                                    "https://host/x\x7f"s, "tel:12\r3"s, "\0http://host/"s}) {
        try {
            const Uri uri(text);
            ADD_FAILURE() << "accepted, path " << uri.AbsolutePath();
        } catch (const Error& error) {
            EXPECT_EQ(error.TypeName(), "UriFormatException");
        }
    }
}

// The share sheet copies a file URL's path as the file system names the file (decoded as python3's
// urllib.parse.unquote does).
TEST(UriTest, DecodedPathIsTheFileNameTheUrlNames) {
    EXPECT_EQ(Uri("file:///home/u/Report%20%233%20%28final%29%20%C3%A9t%C3%A9.pdf").DecodedPath(),
              "/home/u/Report #3 (final) \xC3\xA9t\xC3\xA9.pdf");
    EXPECT_EQ(Uri("file:///plain/name.pdf").DecodedPath(), "/plain/name.pdf");
    EXPECT_EQ(Uri("tel:12%203").DecodedPath(), "12%203");  // opaque: as it is
    EXPECT_THROW(Uri("file:///a%00b.pdf").DecodedPath(), Error);
}

}  // namespace
}  // namespace Platform
