/*
 * Sends remote notifications through the simulated push service to a delegate that answers its
 * completion as often as told, and checks which answers the service records. The first answer
 * counts and later ones are dropped. When the delegate gives none, a 1 is recorded once the last
 * copy of the completion is released.
 */
#include "platform/sdk/PushService.h"

#include <gtest/gtest.h>

#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"

namespace {

// Answers the fetch handler as told, and keeps a copy of it for later.
class FetchingDelegate : public Platform::ApplicationDelegate {
public:
    explicit FetchingDelegate(std::vector<int> answers) : answers_(std::move(answers)) {}

    void DidReceiveRemoteNotification(Platform::Application&, const nlohmann::json*,
                                      std::function<void(int)> completion) override {
        for (const int answer : answers_) {
            completion(answer);
        }
        kept = completion;
    }

    std::function<void(int)> kept;

private:
    std::vector<int> answers_;
};

const nlohmann::json kFetch = nlohmann::json::parse(R"({"aps": {"content-available": 1}})");

TEST(PushServiceTest, FetchHandlerIsAnsweredExactlyOnce) {
    const struct {
        std::vector<int> answers;
        std::vector<int> expected;
    } cases[] = {{{}, {1}}, {{0}, {0}}, {{2, 0, 1}, {2}}};
    for (const auto& c : cases) {
        Platform::Sim::SimWorld world;
        auto delegate = std::make_shared<FetchingDelegate>(c.answers);
        world.App().SetDelegate(delegate);
        world.Push().DeliverRemoteNotification(kFetch);
        EXPECT_TRUE(world.Push().FetchAnswers().empty() || !c.answers.empty()) << "answered while still held";
        // For the case without answers this release is what produces the 1. For {2, 0, 1} the 2 is
        // already recorded and nothing is added.
        delegate->kept = nullptr;  // the last copy goes
        EXPECT_EQ(world.Push().FetchAnswers(), c.expected) << c.answers.size();
    }
}

// An alert alone, a content-available given as the text "1" and an empty payload do not count as a
// fetch, so no answer is recorded for them.
TEST(PushServiceTest, NotificationWithoutFetchFormHasNoFetchHandler) {
    Platform::Sim::SimWorld world;
    world.App().SetDelegate(std::make_shared<FetchingDelegate>(std::vector<int>{}));
    for (const char* payload :
         {R"({"aps": {"alert": "a"}})", R"({"aps": {"content-available": "1"}})", "{}"}) {
        world.Push().DeliverRemoteNotification(nlohmann::json::parse(payload));
    }
    EXPECT_TRUE(world.Push().FetchAnswers().empty());
}

}  // namespace
