#include "platform/foundation/Base64.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(Base64Test, EncodesWithPaddingAndRoundTrips) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::Encode(c.bytes), c.text);
        const auto decoded = Base64::Decode(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
    }
}

TEST(Base64Test, RejectsTextThatIsNotCanonicalBase64) {
    for (const std::string text :
         {"Zg", "Zg=", "Z===", "====", "Zm9v\n", " Zm9v", "Zm=v", "Zm9*", "Zg==Zg==",
          // Padding with bits left set: "TWD=" would read as "TWA=", "Zh==" as "Zg==".
          "TWD=", "Zh=="}) {
        EXPECT_FALSE(Base64::Decode(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace Platform
