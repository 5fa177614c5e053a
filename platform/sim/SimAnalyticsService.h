/*
 * Records analytics calls in memory so that a test can read them back. Events are kept in call
 * order whether or not configuration came first.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/sdk/AnalyticsService.h"

namespace Platform::Sim {

class SimAnalyticsService final : public AnalyticsService {
public:
    struct Logged {
        std::string name;
        std::optional<Parameters> parameters;
    };

    // Counted rather than flagged, so a repeated configuration shows up as 2.
    void Configure() override { ++configureCalls_; }
    bool IsConfigured() const override { return configureCalls_ > 0; }
    void LogEvent(const std::string& name, const std::optional<Parameters>& parameters) override {
        events_.push_back({name, parameters});
    }

    int ConfigureCalls() const { return configureCalls_; }
    const std::vector<Logged>& Events() const { return events_; }

private:
    int configureCalls_ = 0;
    std::vector<Logged> events_;
};

}  // namespace Platform::Sim
