#include "tools/local-portal/LocationLog.h"

#include <cstdio>

namespace Tessrin::Tools {

void LocationLog::Add(const nlohmann::json& body) {
    const std::lock_guard lock(mutex_);
    uploads_.push_back(body);
    std::fputs("[portal] location upload stored\n", stdout);
    std::fflush(stdout);
}

void LocationLog::Clear() {
    const std::lock_guard lock(mutex_);
    uploads_.clear();
}

nlohmann::json LocationLog::ToJson() const {
    const std::lock_guard lock(mutex_);
    return {{"uploads", uploads_}};
}

}  // namespace Tessrin::Tools
