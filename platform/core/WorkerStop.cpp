#include "platform/core/WorkerStop.h"

#include <utility>

namespace Platform {
namespace {

thread_local std::stop_token currentStop;

}  // namespace

bool WorkerStop::Requested() {
    return currentStop.stop_requested();
}

void WorkerStop::Attach(std::stop_token token) {
    currentStop = std::move(token);
}

}  // namespace Platform
