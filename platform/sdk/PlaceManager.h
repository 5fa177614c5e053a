#pragma once

#include <memory>

#include "platform/sdk/PlaceManagerDelegate.h"

namespace Platform {

class ProximityService;

// The proximity service's place manager: the application creates one and sets its delegate (held
// weakly, as the platform does); the service reports visits and locations to every live manager.
class PlaceManager {
public:
    // Throws Error when the backend has no proximity service.
    PlaceManager();
    ~PlaceManager();
    PlaceManager(const PlaceManager&) = delete;
    PlaceManager& operator=(const PlaceManager&) = delete;

    const std::weak_ptr<PlaceManagerDelegate>& Delegate() const { return delegate_; }
    void SetDelegate(std::weak_ptr<PlaceManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Called by the proximity service on the main thread.
    void NotifyVisitBegan(const Visit& visit);
    void NotifyVisitEnded(const Visit& visit);
    void NotifyLocationDetected(const Location& location);

private:
    std::shared_ptr<ProximityService> service_;
    std::weak_ptr<PlaceManagerDelegate> delegate_;
};

}  // namespace Platform
