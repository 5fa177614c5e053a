#pragma once

#include <map>
#include <optional>
#include <string>

namespace Tessrin::IOS {

// The application's only door to the analytics SDK; every event carries exactly one text parameter.
class AnalyticsManager {
public:
    using Parameters = std::map<std::string, std::string>;

    // Created by the first event of the process; holds nothing, so a racing second instance is harmless.
    static AnalyticsManager& Instance();

    void LogScreenView(const std::string& value);
    void LogEvent(const std::string& eventName, const std::string& value);
    // Called from failure paths: never raises on ordinary input.
    void LogError(const std::string& message);

    // Without parameters the event is logged bare.
    void Send(const std::string& eventName, const std::optional<Parameters>& parameters);

    // {AnalyticsDefaultKey: AnalyticsDefaultValue} in the registration domain of the standard defaults.
    static void RegisterDefault();

private:
    AnalyticsManager() = default;
};

}  // namespace Tessrin::IOS
