/*
 * Checks how the API record types convert to and from JSON through nlohmann::json. The round trips
 * build a record, turn it into a json value and read it back with get, which tests the two
 * conversions against each other. The member names themselves are pinned only by the first test
 * and by the token replies, which use literal JSON. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/AccessTokenResponse.h"
#include "services/AppInfo.h"
#include "services/PushRegistration.h"
#include "services/RegistrationPair.h"
#include "services/TenTexts.h"
#include "services/TextPairB.h"
#include "services/TextPairWithFlag.h"

namespace Tessrin::IOS {
namespace {

TEST(ApiRecordsTest, ANewRegistrationSerialisesWithAbsentTextsAndFalse) {
    const nlohmann::json json = PushRegistration{};
    // Parsed values are compared, so member order and spacing do not matter, but an absent text
    // must be written as null and not left out.
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"channelId":null,"userValue":null,"enabled":false,"clientTag":null})"));
}

TEST(ApiRecordsTest, RecordsRoundTripThroughJson) {
    const PushRegistration registration{"channel", "user", true, "tag"};
    const auto back = nlohmann::json(registration).get<PushRegistration>();
    EXPECT_EQ(back.ChannelId, "channel");
    EXPECT_EQ(back.UserValue, "user");
    EXPECT_TRUE(back.Enabled);
    EXPECT_EQ(back.ClientTag, "tag");

    const auto pair = nlohmann::json(RegistrationPair{"a", std::nullopt}).get<RegistrationPair>();
    EXPECT_EQ(pair.First, "a");
    EXPECT_FALSE(pair.Second.has_value());

    const auto info = nlohmann::json(AppInfo{.BundleVersion = "1.2",
                                             .BaseUrl = "http://x/",
                                             .DeviceText2 = "17.0",
                                             .VariantText = "portal",
                                             .DeviceText1 = "phone"})
                          .get<AppInfo>();
    EXPECT_EQ(info.BundleVersion, "1.2");
    EXPECT_EQ(info.BaseUrl, "http://x/");
    EXPECT_EQ(info.DeviceText1, "phone");
    // Text2 was not set above, so it must come back as nullopt and not as an empty text.
    EXPECT_FALSE(info.Text2.has_value());

    TenTexts ten;
    ten.Text10 = nlohmann::json::object({{"any", 1}});
    EXPECT_EQ(nlohmann::json(ten).get<TenTexts>().Text10, ten.Text10);
    // An empty object lacks the members altogether; reading it must give defaults and not throw.
    EXPECT_FALSE(nlohmann::json::object().get<TextPairWithFlag>().Flag);
    TextPairB pair2;
    pair2.Second = "b";
    EXPECT_EQ(nlohmann::json(pair2).get<TextPairB>().Second, "b");
    EXPECT_TRUE(nlohmann::json::object().get<TextPairB>().First.is_null());
}

TEST(ApiRecordsTest, TokenReplyWithAndWithoutTheMember) {
    // A missing member and a null one both read as nullopt, while a value of the wrong type, such
    // as the number 5 below, raises.
    const struct {
        const char* reply;
        std::optional<std::string> token;
    } cases[] = {
        {R"({"access_token":"abc","token_type":"bearer"})", "abc"},
        {R"({"token_type":"bearer"})", std::nullopt},
        {R"({"access_token":null})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nlohmann::json::parse(c.reply).get<AccessTokenResponse>().AccessToken, c.token) << c.reply;
    }
    EXPECT_THROW(nlohmann::json::parse(R"({"access_token":5})").get<AccessTokenResponse>(),
                 nlohmann::json::exception);
}

}  // namespace
}  // namespace Tessrin::IOS
