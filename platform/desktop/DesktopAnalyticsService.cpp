#include "platform/desktop/DesktopAnalyticsService.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Console.h"

namespace Platform::Desktop {

void DesktopAnalyticsService::Configure() {
    const std::lock_guard lock(mutex_);
    configured_ = true;
}

bool DesktopAnalyticsService::IsConfigured() const {
    const std::lock_guard lock(mutex_);
    return configured_;
}

void DesktopAnalyticsService::LogEvent(const std::string& name, const std::optional<Parameters>& parameters) {
    const auto now = std::chrono::system_clock::now();
    nlohmann::json event = {
        {"time", std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()},
        {"event", name},
        {"parameters", parameters ? nlohmann::json(*parameters) : nlohmann::json(nullptr)},
    };
    // Invalid UTF-8 in a value is replaced rather than failing the event.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    {
        const std::lock_guard lock(mutex_);
        std::ofstream out(filePath_, std::ios::app);
        out << line << '\n';
    }
    Console::WriteLine("Analytics: " + line);
}

}  // namespace Platform::Desktop
