#pragma once

#include <map>
#include <optional>
#include <string>

namespace Platform {

// The analytics SDK: configured once at launch, then events with optional text parameters.
class AnalyticsService {
public:
    using Parameters = std::map<std::string, std::string>;

    virtual ~AnalyticsService() = default;
    static AnalyticsService& Shared();

    virtual void Configure() = 0;
    virtual bool IsConfigured() const = 0;
    virtual void LogEvent(const std::string& name, const std::optional<Parameters>& parameters) = 0;
};

}  // namespace Platform
