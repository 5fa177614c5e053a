/*
 * Turns push events into calls on the application and its delegate. A text payload is parsed and
 * then takes the same path as a parsed one: badge, alert, then the hand-over to the application
 * delegate. The notification delegate only has a say in whether an alert shows while the
 * application is active. The mutex guards the two records, shown alerts and fetch answers.
 */
#include "platform/sdk/PushService.h"

#include <atomic>

#include "platform/core/Backend.h"
#include "platform/core/Console.h"
#include "platform/ui/Application.h"

namespace Platform {
namespace {

constexpr int kPresentAlert = 4;

// Answers a fetch handler at most once; with no answer by the time the last copy goes, "no data".
class FetchAnswer {
public:
    explicit FetchAnswer(std::function<void(int)> record) : record_(std::move(record)) {}
    ~FetchAnswer() { Answer(PushService::kFetchNoData); }
    FetchAnswer(const FetchAnswer&) = delete;
    FetchAnswer& operator=(const FetchAnswer&) = delete;

    void Answer(int result) {
        // exchange sets the flag and returns its old value in one step, so of several calls, even
        // on different threads, one alone records a result. The destructor's "no data" then does
        // nothing if an answer was given.
        if (!answered_.exchange(true)) {
            record_(result);
        }
    }

private:
    std::function<void(int)> record_;
    std::atomic<bool> answered_ = false;
};

// A member's text; empty when it is missing or of another type.
std::string TextMember(const nlohmann::json& object, const char* name) {
    const auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : "";
}

bool ContentAvailable(const nlohmann::json& aps) {
    const auto member = aps.find("content-available");
    // Only the integer 1 counts; true, "1" and 1.0 do not.
    return member != aps.end() && member->is_number_integer() && member->get<std::int64_t>() == 1;
}

// A plain text alert becomes the body with no title. A missing alert, or one of another type,
// gives empty texts, which the caller does not show.
PushService::ShownNotification AlertOf(const nlohmann::json& aps) {
    const auto alert = aps.find("alert");
    if (alert == aps.end()) {
        return {};
    }
    if (alert->is_string()) {
        return {"", alert->get<std::string>()};
    }
    PushService::ShownNotification shown;
    if (alert->is_object()) {
        shown.title = TextMember(*alert, "title");
        shown.body = TextMember(*alert, "body");
    }
    return shown;
}

}  // namespace

PushService& PushService::Shared() {
    return Backend::Get<PushService>();
}

void PushService::DeliverDeviceToken(const std::vector<unsigned char>& token) {
    auto& application = Application::Shared();
    // Set before the delegate is called, so the delegate already finds the application registered.
    application.SetRegisteredForRemoteNotifications(true);
    if (const auto& delegate = application.Delegate()) {
        delegate->RegisteredForRemoteNotifications(application, token);
    }
}

void PushService::DeliverRegistrationFailure(const Error& error) {
    auto& application = Application::Shared();
    if (const auto& delegate = application.Delegate()) {
        delegate->FailedToRegisterForRemoteNotifications(application, error);
    }
}

void PushService::DeliverRemoteNotificationText(const std::string& text) {
    // With exceptions turned off the parser returns a discarded value for bad text, so malformed
    // text and valid non-objects such as [1] end in the same Error.
    const auto payload = nlohmann::json::parse(text, nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) {
        throw Error("the notification payload is not a JSON object", "FormatException");
    }
    DeliverRemoteNotification(payload);
}

void PushService::DeliverRemoteNotification(const nlohmann::json& payload) {
    auto& application = Application::Shared();
    // A payload that is not an object gives end() here, so the badge and alert are skipped, yet
    // the delegate still receives it.
    const auto aps = payload.is_object() ? payload.find("aps") : payload.end();
    const bool hasAps = aps != payload.end() && aps->is_object();
    if (hasAps) {
        if (const auto badge = aps->find("badge"); badge != aps->end() && badge->is_number_integer()) {
            application.SetIconBadgeNumber(badge->get<std::int64_t>());
        }
        const auto alert = AlertOf(*aps);
        const bool foreground = application.GetState() == Application::State::Active;
        // In the background the delegate is not asked. In the foreground its options decide: 7 & 4
        // is 4, so the alert shows; 3 & 4 is 0, so it does not. Without a delegate nothing shows.
        const bool wanted =
            !foreground || (delegate_ && (delegate_->PresentationOptions(payload) & kPresentAlert));
        if (!alert.body.empty() && wanted) {
            {
                // The lock ends before Present, which a backend can override; an override calling
                // Shown() under the lock would deadlock.
                const std::lock_guard lock(mutex_);
                shown_.push_back(alert);
            }
            Present(alert);
        }
    }
    const auto& delegate = application.Delegate();
    if (!delegate) {
        return;
    }
    if (hasAps && ContentAvailable(*aps)) {
        // Each copy of the handler shares this object, so "no data" is recorded only when the last
        // copy is gone, and not before this block ends.
        auto answer = std::make_shared<FetchAnswer>([this](int result) { RecordFetchAnswer(result); });
        delegate->DidReceiveRemoteNotification(application, &payload,
                                               [answer](int result) { answer->Answer(result); });
    } else {
        delegate->ReceivedRemoteNotification(application, &payload);
    }
}

void PushService::Present(const ShownNotification& notification) {
    Console::WriteLine("Notification: " + (notification.title.empty() ? "" : notification.title + ": ") +
                       notification.body);
}

void PushService::RecordFetchAnswer(int result) {
    {
        // Held only for the list, not for the console write.
        const std::lock_guard lock(mutex_);
        fetchAnswers_.push_back(result);
    }
    Console::WriteLine("Fetch handler answered: " + std::to_string(result));
}

std::vector<PushService::ShownNotification> PushService::Shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<int> PushService::FetchAnswers() const {
    const std::lock_guard lock(mutex_);
    return fetchAnswers_;
}

}  // namespace Platform
