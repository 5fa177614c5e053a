#include "services/RegexPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace Tessrin::IOS {
namespace {

std::vector<std::string> AllMatches(const RegexPattern& pattern, const std::string& text) {
    std::vector<std::string> found;
    pattern.ForEachMatch(text, [&](const RegexPattern::Groups& groups) { found.emplace_back(groups[0]); });
    return found;
}

TEST(RegexPatternTest, FindsSuccessiveMatchesAndSurvivesEmptyOnes) {
    EXPECT_EQ(AllMatches(RegexPattern("a+"), "xaayaaa"), (std::vector<std::string>{"aa", "aaa"}));
    // An empty match must not stall the search.
    EXPECT_EQ(AllMatches(RegexPattern("b*"), "ab").size(), 3u);
}

TEST(RegexPatternTest, UnsetGroupIsEmpty) {
    RegexPattern pattern("(x)|(y)");
    std::vector<std::size_t> sizes;
    pattern.ForEachMatch("y", [&](const RegexPattern::Groups& groups) {
        ASSERT_EQ(groups.size(), 3u);
        sizes = {groups[1].size(), groups[2].size()};
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 1}));
}

TEST(RegexPatternTest, BadPatternFailsAtCompile) {
    EXPECT_THROW(RegexPattern("([a-"), Platform::Error);
}

// Catastrophic backtracking ends in an error at the match limit instead of running for hours.
TEST(RegexPatternTest, CatastrophicBacktrackingHitsTheLimit) {
    RegexPattern pattern("^(a+)+$");
    const std::string hostile = std::string(40, 'a') + "!";
    EXPECT_THROW(AllMatches(pattern, hostile), Platform::Error);
}

// A group repeated once per character would need one frame each; the depth limit stops it with an
// error instead of using memory without bound.
TEST(RegexPatternTest, DeepRepetitionHitsTheDepthLimit) {
    RegexPattern pattern("(a|b)*c");
    const std::string longText = std::string(200'000, 'a') + "c";
    EXPECT_THROW(AllMatches(pattern, longText), Platform::Error);
}

}  // namespace
}  // namespace Tessrin::IOS
