// libcurl stays out of the process until the first transfer: the URLs parsed at launch do without it.
#include "platform/net/CurlLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"
#include "tests/support/ProcessMaps.h"
#include "web/UrlRules.h"

namespace {

TEST(CurlLibraryTest, LoadsWithTheFirstTransferNotWithUris) {
    ASSERT_FALSE(TestSupport::Mapped("libcurl"))
        << "libcurl is linked into the program instead of loaded on first use";

    for (const char* text :
         {"https://portal.example/path?q=1#top", "http://[::1]:8080/a/../b", "file:///home/u/a%20b.pdf",
          "tessrin://scancode/1", "ftp://user@files.example/x", "tel:123", "mailto:a@b.example"}) {
        const Platform::Uri uri(text);
        EXPECT_NO_THROW(static_cast<void>(uri.DecodedPath())) << text;
    }
    EXPECT_THROW(Platform::Uri("http://a@b@c/"), Platform::Error);
    bool indicator = false;
    Tessrin::IOS::UrlRules::ClassifyLink("https://maps.example/route?to=depot", indicator);
    EXPECT_FALSE(TestSupport::Mapped("libcurl")) << "parsing a URI loaded libcurl";

    const auto& curl = Platform::CurlLibrary::Get();
    CURL* const handle = curl.EasyInit();
    ASSERT_NE(handle, nullptr);
    curl.EasyCleanup(handle);
    EXPECT_TRUE(TestSupport::Mapped("libcurl"));
}

}  // namespace
