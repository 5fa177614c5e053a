// The push SDK's notification delegate answers every call at once.
#include <gtest/gtest.h>

#include <vector>

#include "notifications/PushHandler.h"
#include "platform/core/ClassRegistry.h"
#include "shell/Program.h"

namespace {

using Tessrin::IOS::PushHandler;

TEST(PushHandlerTest, BackgroundNotificationIsAnsweredOnceWithNoData) {
    PushHandler handler;
    std::vector<int> answers;
    // Nothing runs a main loop here, so the completion has to be called before the method returns.
    // Comparing the whole vector checks value and count together: a second answer would make it
    // {1, 1}.
    handler.BackgroundNotificationReceived({{"content-available", 1}, {"new", "content"}},
                                           [&](int result) { answers.push_back(result); });
    EXPECT_EQ(answers, std::vector<int>{1});
}

TEST(PushHandlerTest, ForegroundAndResponseCompletionsRunOnceEach) {
    PushHandler handler;
    int foreground = 0;
    int response = 0;
    handler.ForegroundNotificationReceived({}, [&] { ++foreground; });
    handler.NotificationResponseReceived({}, [&] { ++response; });
    EXPECT_EQ(foreground, 1);
    EXPECT_EQ(response, 1);
}

TEST(PushHandlerTest, PresentedWithSoundAndAlertWithoutBadge) {
    PushHandler handler;
    const int options = handler.PresentationOptions({{"badge", 3}});
    // 6 is 2 for sound plus 4 for alert; bit 1, the badge, stays clear although the payload
    // carries a badge number.
    EXPECT_EQ(options, 6);
    EXPECT_EQ(options & 1, 0) << "the badge is not changed by the presentation";
}

TEST(PushHandlerTest, RegisteredByNamespacedName) {
    // The registry creates by name, so the classes have to be registered before Create is asked
    // for one.
    Tessrin::IOS::Program::RegisterClasses();
    EXPECT_NE(
        std::dynamic_pointer_cast<PushHandler>(Platform::ClassRegistry::Create("Tessrin_IOS_PushHandler")),
        nullptr);
}

}  // namespace
