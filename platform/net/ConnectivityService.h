#pragma once

#include "platform/core/Event.h"

namespace Platform {

// What a connectivity change reports: the new network-access level.
struct ConnectivityChangedArgs {
    int NetworkAccess = 0;
};

// The platform's view of network access. Levels follow the utility package's scale, of which only
// internet access (4) means anything to the application.
class ConnectivityService {
public:
    static constexpr int kNone = 0;
    static constexpr int kInternetAccess = 4;

    using ChangedEvent = Event<const void*, const ConnectivityChangedArgs&>;

    virtual ~ConnectivityService() = default;

    // The installed backend's service.
    static ConnectivityService& Current();

    virtual int NetworkAccess() const = 0;

    // Raised with the service as sender; may be raised on a thread other than the main thread.
    ChangedEvent ConnectivityChanged;
};

}  // namespace Platform
