// The update mode for a page's version text against the running version.
#include <gtest/gtest.h>

#include <string>

#include "services/UpdateCheck.h"

namespace {

using Tessrin::IOS::UpdateCheck;

constexpr int kForced = UpdateCheck::kForcedUpdate;
constexpr int kOptional = UpdateCheck::kOptionalUpdate;
constexpr int kNone = UpdateCheck::kNoUpdate;

struct UpdateCase {
    const char* name;
    std::string versionText;
    std::string current;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const UpdateCase& c) {
    return out << c.name;
}

class UpdateModeTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateModeTest, GivesTheMode) {
    const auto& c = GetParam();
    int mode = -1;
    EXPECT_NO_THROW(mode = UpdateCheck::Instance().GetUpdateMode(c.versionText, c.current));
    EXPECT_EQ(mode, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateModeTest,
    ::testing::Values(
        UpdateCase{"OlderMinorOptional", "a|b|c|true|false|2.0", "1.9", kOptional},
        UpdateCase{"SameVersionNone", "a|b|c|true|false|2.0", "2.0", kNone},
        UpdateCase{"NewerMinorNone", "a|b|c|true|false|2.0", "2.1", kNone},
        UpdateCase{"OlderMajorForced", "a|b|c|true|true|2.0", "1.0", kForced},
        UpdateCase{"MissingPatchCountsAsZeroForced", "a|b|c|true|true|2.0.3", "2.0", kForced},
        UpdateCase{"MissingPatchCountsAsZeroOptional", "a|b|c|true|false|2.0.3", "2.0.0", kOptional},
        UpdateCase{"CurrentPatchAheadNone", "a|b|c|true|true|2.0", "2.0.5", kNone},
        UpdateCase{"SamePatchNone", "a|b|c|true|true|2.0.3", "2.0.3", kNone},
        // Whole-number components: 1.10 is newer than 1.9, in both directions.
        UpdateCase{"TenthMinorIsNewerThanNinth", "a|b|c|true|true|1.9", "1.10", kNone},
        UpdateCase{"NinthMinorIsOlderThanTenth", "a|b|c|true|false|1.10", "1.9", kOptional},
        UpdateCase{"MajorOutweighsMinor", "a|b|c|true|false|2.0", "1.99.99", kOptional},
        UpdateCase{"NotEnabledNone", "a|b|c|false|true|9.0", "1.0", kNone},
        UpdateCase{"FlagsAreCaseInsensitive", "a|b|c|TRUE|True|2.0", "1.0", kForced},
        UpdateCase{"NoAliasMeansFalse", "a|b|c|true|No|2.0", "1.0", kOptional},
        UpdateCase{"KitTypeAliasMeansTrue", "a|b|c|1|1|2.0", "1.0", kForced},
        UpdateCase{"EmptyFieldsBeforeTheFlagsAreKept", "|||true|false|2.0", "1.0", kOptional},
        // The third components are read only when major and minor are equal.
        UpdateCase{"MajorDecidesBeforeABadLatestPatch", "a|b|c|true|true|2.0.x", "1.0", kForced},
        UpdateCase{"MajorDecidesBeforeABadCurrentPatch", "a|b|c|true|false|3.0", "2.0.beta", kOptional},
        UpdateCase{"MinorDecidesBeforeABadPatch", "a|b|c|true|true|2.0", "2.1.beta", kNone}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Malformed, UpdateModeTest,
    ::testing::Values(UpdateCase{"EmptyText", "", "1.0", kNone},
                      UpdateCase{"FiveFields", "b|c|true|true|2.0", "1.0", kNone},
                      UpdateCase{"SevenFields", "a|b|c|true|true|2.0|x", "1.0", kNone},
                      UpdateCase{"OneField", "2.0", "1.0", kNone},
                      UpdateCase{"EnabledNotABoolean", "a|b|c|yes|true|2.0", "1.0", kNone},
                      UpdateCase{"ForcedNotABoolean", "a|b|c|true|maybe|2.0", "1.0", kNone},
                      UpdateCase{"EmptyFlag", "a|b|c||true|2.0", "1.0", kNone},
                      UpdateCase{"EmptyLatest", "a|b|c|true|true|", "1.0", kNone},
                      UpdateCase{"LatestNotNumeric", "a|b|c|true|true|two.zero", "1.0", kNone},
                      UpdateCase{"LatestMajorOnly", "a|b|c|true|true|2", "1.0", kNone},
                      UpdateCase{"LatestPatchNotNumericWhenItDecides", "a|b|c|true|true|2.0.x", "2.0", kNone},
                      UpdateCase{"CurrentPatchNotNumericWhenItDecides", "a|b|c|true|true|2.0.1", "2.0.rc",
                                 kNone},
                      UpdateCase{"LatestNegative", "a|b|c|true|true|2.-1", "1.0", kNone},
                      UpdateCase{"LatestOverflows", "a|b|c|true|true|99999999999.0", "1.0", kNone},
                      UpdateCase{"CurrentNotNumeric", "a|b|c|true|true|2.0", "beta", kNone},
                      UpdateCase{"CurrentEmpty", "a|b|c|true|true|2.0", "", kNone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
