/*
 * Passes the proximity service's events on to a weakly held delegate, dropping them once it is
 * gone. A manager is attached to the service from construction to destruction.
 */
#include "platform/sdk/PlaceManager.h"

#include "platform/core/Backend.h"
#include "platform/sdk/ProximityService.h"

namespace Platform {

PlaceManager::PlaceManager() : service_(Backend::GetShared<ProximityService>()) {
    service_->Attach(this);
}

PlaceManager::~PlaceManager() {
    // service_ is still held here, as members are released after this body.
    service_->Detach(this);
}

void PlaceManager::NotifyVisitBegan(const Visit& visit) {
    if (const auto delegate = delegate_.lock()) {
        delegate->DidBeginVisit(*this, visit);
    }
}

void PlaceManager::NotifyVisitEnded(const Visit& visit) {
    if (const auto delegate = delegate_.lock()) {
        delegate->DidEndVisit(*this, visit);
    }
}

void PlaceManager::NotifyLocationDetected(const Location& location) {
    if (const auto delegate = delegate_.lock()) {
        delegate->DidDetectLocation(*this, location);
    }
}

}  // namespace Platform
