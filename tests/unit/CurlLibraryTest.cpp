// libcurl stays out of the process until a URL or a transfer needs it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/Uri.h"

namespace {

bool LibcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libcurl") != std::string::npos;
}

TEST(CurlLibraryTest, LoadsWhenAUriIsFirstParsed) {
    ASSERT_FALSE(LibcurlMapped()) << "libcurl is linked into the program instead of loaded on first use";

    const Platform::Uri uri("https://portal.example/path?q=1");

    EXPECT_EQ(uri.Host(), "portal.example");
    EXPECT_TRUE(LibcurlMapped());
}

}  // namespace
