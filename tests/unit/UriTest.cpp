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
