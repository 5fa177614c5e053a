#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/location/Location.h"
#include "platform/sdk/Visit.h"

namespace Platform {

class PlaceManager;

// The proximity service SDK: an API key with options, three start operations and a configuration
// refresh; place events go to the live place managers. The base keeps the managers and delivers on
// the main loop; the backend does the service's work.
class ProximityService {
public:
    using Options = std::map<std::string, std::string>;

    virtual ~ProximityService();

    static ProximityService& Shared();

    virtual void SetApiKey(const std::string& apiKey, const Options& options) = 0;
    virtual void Start() = 0;
    virtual void StartPlaceMonitoring() = 0;
    virtual void StartCommunications() = 0;
    // Fetches the service's settings for the key again; harmless before any start.
    virtual void UpdateConfiguration() = 0;

    // Place managers attach themselves while they live (main thread).
    void Attach(PlaceManager* manager);
    void Detach(PlaceManager* manager);

protected:
    // Posted to the main loop, never run inside the caller.
    void PostVisitBegan(Visit visit);
    void PostVisitEnded(Visit visit);
    void PostLocationDetected(Location location);

private:
    void PostToManagers(std::function<void(PlaceManager&)> deliver);

    std::vector<PlaceManager*> managers_;
};

}  // namespace Platform
