#include "notifications/PushHandler.h"

namespace Tessrin::IOS {

void PushHandler::BackgroundNotificationReceived(const nlohmann::json&, std::function<void(int)> completion) {
    if (completion) {
        completion(kNoData);
    }
}

void PushHandler::ForegroundNotificationReceived(const nlohmann::json&, std::function<void()> completion) {
    if (completion) {
        completion();
    }
}

void PushHandler::NotificationResponseReceived(const nlohmann::json&, std::function<void()> completion) {
    if (completion) {
        completion();
    }
}

int PushHandler::PresentationOptions(const nlohmann::json&) {
    return kSoundAndAlert;
}

}  // namespace Tessrin::IOS
