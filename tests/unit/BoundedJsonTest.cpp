// JSON read from outside: nested up to the documented depth it parses, one level deeper it is refused.
#include "platform/foundation/BoundedJson.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace Platform {
namespace {

std::string Arrays(int levels, const std::string& inside) {
    return std::string(static_cast<std::size_t>(levels), '[') + inside +
           std::string(static_cast<std::size_t>(levels), ']');
}

std::string Objects(int levels, const std::string& inside) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += R"({"a":)";
    }
    text += inside;
    return text + std::string(static_cast<std::size_t>(levels), '}');
}

TEST(BoundedJsonTest, NestedExactlyAtTheLimitParsesAndOneLevelDeeperIsRefused) {
    constexpr int kLimit = BoundedJson::kMaxDepth;
    const struct {
        std::string text;
        bool parses;
    } cases[] = {
        {Arrays(kLimit, "1"), true},     {Arrays(kLimit, ""), true},        {Objects(kLimit, "1"), true},
        {Objects(kLimit, "{}"), false},  {Objects(kLimit - 1, "[]"), true}, {Arrays(kLimit + 1, "1"), false},
        {Arrays(kLimit + 1, ""), false}, {Objects(kLimit + 1, "1"), false}, {Objects(kLimit, "[]"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 8) + "... " + std::to_string(c.text.size()) + " bytes");
        if (c.parses) {
            EXPECT_NO_THROW(BoundedJson::Parse(c.text));
            std::istringstream in(c.text);
            EXPECT_NO_THROW(BoundedJson::Parse(in));
        } else {
            EXPECT_THROW(BoundedJson::Parse(c.text), std::length_error);
            std::istringstream in(c.text);
            EXPECT_THROW(BoundedJson::Parse(in), std::length_error);
        }
    }
}

}  // namespace
}  // namespace Platform
