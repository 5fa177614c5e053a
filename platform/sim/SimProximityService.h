#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/ProximityService.h"

namespace Platform::Sim {

// The simulated proximity SDK. Calls are recorded in order ("api key", "start", "place monitoring",
// "communications", "update configuration"); a test fires visits and detected locations, which reach
// the place managers through the main loop while place monitoring runs.
class SimProximityService final : public ProximityService {
public:
    void SetApiKey(const std::string& apiKey, const Options& options) override {
        apiKey_ = apiKey;
        options_ = options;
        calls_.emplace_back("api key");
    }
    void Start() override { calls_.emplace_back("start"); }
    void StartPlaceMonitoring() override {
        monitoring_ = true;
        calls_.emplace_back("place monitoring");
    }
    void StartCommunications() override { calls_.emplace_back("communications"); }
    void UpdateConfiguration() override { calls_.emplace_back("update configuration"); }

    // False (and nothing delivered) while place monitoring has not been started.
    bool BeginVisit(std::optional<std::string> placeName) {
        return Fire(&SimProximityService::PostVisitBegan, placeName);
    }
    bool EndVisit(std::optional<std::string> placeName) {
        return Fire(&SimProximityService::PostVisitEnded, placeName);
    }
    bool DetectLocation(Location location) {
        if (monitoring_) {
            PostLocationDetected(location);
        }
        return monitoring_;
    }
    // A visit whose place the service left out.
    bool BeginVisitWithoutPlace() {
        if (monitoring_) {
            PostVisitBegan(Visit{});
        }
        return monitoring_;
    }

    const std::vector<std::string>& Calls() const { return calls_; }
    const std::optional<std::string>& ApiKey() const { return apiKey_; }
    const Options& ApiKeyOptions() const { return options_; }
    bool PlaceMonitoring() const { return monitoring_; }

private:
    bool Fire(void (ProximityService::*post)(Visit), std::optional<std::string> placeName) {
        if (monitoring_) {
            (this->*post)(Visit{std::make_shared<const Place>(Place{std::move(placeName)})});
        }
        return monitoring_;
    }

    std::vector<std::string> calls_;
    std::optional<std::string> apiKey_;
    Options options_;
    bool monitoring_ = false;
};

}  // namespace Platform::Sim
