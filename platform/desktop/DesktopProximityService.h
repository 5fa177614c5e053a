#pragma once

#include "platform/core/Console.h"
#include "platform/sdk/ProximityService.h"

namespace Platform::Desktop {

// A desktop has no proximity beacons: the service takes its key and start calls and reports that no
// place events will come. The key itself is never written anywhere.
class DesktopProximityService final : public ProximityService {
public:
    void SetApiKey(const std::string& /*apiKey*/, const Options& /*options*/) override {}
    void Start() override {}
    void StartPlaceMonitoring() override {
        Console::WriteLine(
            "Proximity service: no place monitoring on this desktop; no visits will be reported");
    }
    void StartCommunications() override {}
    void UpdateConfiguration() override {}
};

}  // namespace Platform::Desktop
