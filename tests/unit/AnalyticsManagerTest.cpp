#include "services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

using Parameters = Platform::AnalyticsService::Parameters;

TEST(AnalyticsManagerTest, EachOperationSendsOneEventWithExactlyOneParameter) {
    Platform::Sim::SimWorld world;
    auto& analytics = AnalyticsManager::Instance();
    analytics.LogScreenView("Scanner");
    analytics.LogEvent("open_link", "https://example.test/a?b=c");
    analytics.LogError("boom");
    analytics.LogError("");

    const auto& events = world.Analytics().Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].name, Texts::ScreenViewEvent);
    EXPECT_EQ(events[0].parameters, (Parameters{{Texts::ScreenViewParameter, "Scanner"}}));
    EXPECT_EQ(events[1].name, "open_link");
    EXPECT_EQ(events[1].parameters, (Parameters{{Texts::EventValueParameter, "https://example.test/a?b=c"}}));
    EXPECT_EQ(events[2].name, Texts::ErrorEvent);
    EXPECT_EQ(events[2].parameters, (Parameters{{Texts::ErrorParameter, "boom"}}));
    EXPECT_EQ(events[3].parameters, (Parameters{{Texts::ErrorParameter, ""}}));
}

TEST(AnalyticsManagerTest, NoEventCarriesAUrlsUserInformation) {
    Platform::Sim::SimWorld world;
    auto& analytics = AnalyticsManager::Instance();
    analytics.LogEvent("open_link", "https://user:secret@example.test/a?b=c");
    analytics.LogError("Could not load http://name@host.example/x");
    const auto& events = world.Analytics().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].parameters,
              (Parameters{{Texts::EventValueParameter, "https://***@example.test/a?b=c"}}));
    EXPECT_EQ(events[1].parameters,
              (Parameters{{Texts::ErrorParameter, "Could not load http://***@host.example/x"}}));
}

TEST(AnalyticsManagerTest, SendWithoutParametersLogsABareEvent) {
    Platform::Sim::SimWorld world;
    AnalyticsManager::Instance().Send("launch", std::nullopt);
    ASSERT_EQ(world.Analytics().Events().size(), 1u);
    EXPECT_EQ(world.Analytics().Events()[0].name, "launch");
    EXPECT_FALSE(world.Analytics().Events()[0].parameters.has_value());
}

TEST(AnalyticsManagerTest, RegisterDefaultGoesToTheRegistrationDomainOnly) {
    Platform::Sim::SimWorld world;
    AnalyticsManager::RegisterDefault();
    EXPECT_EQ(world.Defaults().RegisteredValue(Texts::AnalyticsDefaultKey),
              nlohmann::json(Texts::AnalyticsDefaultValue));
    EXPECT_FALSE(world.Defaults().HasPersistentValue(Texts::AnalyticsDefaultKey));
}

}  // namespace
}  // namespace Tessrin::IOS
