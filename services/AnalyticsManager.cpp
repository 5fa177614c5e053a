#include "services/AnalyticsManager.h"

#include "platform/foundation/UrlUserInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/AnalyticsService.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {

AnalyticsManager& AnalyticsManager::Instance() {
    static AnalyticsManager instance;
    return instance;
}

void AnalyticsManager::LogScreenView(const std::string& value) {
    Send(Texts::ScreenViewEvent, Parameters{{Texts::ScreenViewParameter, value}});
}

void AnalyticsManager::LogEvent(const std::string& eventName, const std::string& value) {
    Send(eventName, Parameters{{Texts::EventValueParameter, value}});
}

void AnalyticsManager::LogError(const std::string& message) {
    Send(Texts::ErrorEvent, Parameters{{Texts::ErrorParameter, message}});
}

void AnalyticsManager::Send(const std::string& eventName, const std::optional<Parameters>& parameters) {
    auto& sdk = Platform::AnalyticsService::Shared();
    if (!parameters) {
        sdk.LogEvent(eventName, std::nullopt);
        return;
    }
    // The SDK's own dictionary: each key paired with its value, never with a URL's user information.
    Platform::AnalyticsService::Parameters native;
    for (const auto& [key, value] : *parameters) {
        native.emplace(key, Platform::UrlUserInfo::ForLog(value));
    }
    sdk.LogEvent(eventName, native);
}

void AnalyticsManager::RegisterDefault() {
    Platform::UserDefaults::Standard().RegisterDefaults(
        {{Texts::AnalyticsDefaultKey, Texts::AnalyticsDefaultValue}});
}

}  // namespace Tessrin::IOS
