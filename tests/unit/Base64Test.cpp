#include "platform/foundation/Base64.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

std::string EveryFifthByte() {
    std::string bytes;
    for (int value = 0; value < 256; value += 5) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

TEST(Base64Test, EncodesWithPaddingAndRoundTrips) {
    // The texts of the last four are python3's base64.b64encode of the same bytes.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {std::string("\0\xff\x10", 3), "AP8Q"},
        {std::string(1, '\0'), "AA=="},
        {std::string(2, '\0'), "AAA="},
        {"\xfb\xef\xbe\xff\xff", "++++//8="},
        {EveryFifthByte(), "AAUKDxQZHiMoLTI3PEFGS1BVWl9kaW5zeH2Ch4yRlpugpaqvtLm+w8jN0tfc4ebr8PX6/w=="}};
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
