#pragma once

#include <functional>
#include <vector>

#include "web/DownloadProgress.h"

namespace Tessrin::IOS {

// Where a download reports its progress: every report goes to each handler, in the order added.
// Reports arrive on the main thread.
class DownloadProgressReceiver {
public:
    using Handler = std::function<void(const DownloadProgress&)>;

    void AddHandler(Handler handler) { handlers_.push_back(std::move(handler)); }
    void Report(const DownloadProgress& progress) const {
        for (const auto& handler : handlers_) {
            handler(progress);
        }
    }

private:
    std::vector<Handler> handlers_;
};

}  // namespace Tessrin::IOS
