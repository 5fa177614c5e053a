#pragma once

#include <mutex>
#include <string>

#include "platform/sdk/AnalyticsService.h"

namespace Platform::Desktop {

// Analytics kept locally: one JSON object per event, appended to a file and echoed on the console.
class DesktopAnalyticsService final : public AnalyticsService {
public:
    explicit DesktopAnalyticsService(std::string filePath) : filePath_(std::move(filePath)) {}

    void Configure() override;
    bool IsConfigured() const override;
    void LogEvent(const std::string& name, const std::optional<Parameters>& parameters) override;

    const std::string& FilePath() const { return filePath_; }

private:
    std::string filePath_;
    mutable std::mutex mutex_;
    bool configured_ = false;
};

}  // namespace Platform::Desktop
