#include "platform/core/Backend.h"

#include <map>
#include <mutex>

#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"

namespace Platform {
namespace {

Backend*& CurrentBackend() {
    static Backend* backend = nullptr;
    return backend;
}

}  // namespace

struct Backend::Services {
    mutable std::mutex mutex;
    std::map<std::type_index, std::shared_ptr<void>> byType;
};

Backend::Backend() : services_(std::make_unique<Services>()) {}

Backend::~Backend() {
    if (CurrentBackend() == this) {
        CurrentBackend() = nullptr;
    }
}

Backend& Backend::Current() {
    if (CurrentBackend() == nullptr) {
        throw Error("no platform backend installed");
    }
    return *CurrentBackend();
}

bool Backend::IsInstalled() {
    return CurrentBackend() != nullptr;
}

void Backend::ProvideErased(std::type_index type, std::shared_ptr<void> service) {
    const std::lock_guard lock(services_->mutex);
    services_->byType[type] = std::move(service);
}

void* Backend::GetErased(std::type_index type, const char* name) {
    const std::lock_guard lock(services_->mutex);
    const auto it = services_->byType.find(type);
    if (it == services_->byType.end()) {
        throw Error(std::string("no ") + name + " service in the " + Name() + " backend");
    }
    return it->second.get();
}

bool Backend::HasErased(std::type_index type) const {
    const std::lock_guard lock(services_->mutex);
    return services_->byType.count(type) != 0;
}

std::shared_ptr<void> Backend::SharedErased(std::type_index type) const {
    const std::lock_guard lock(services_->mutex);
    const auto it = services_->byType.find(type);
    return it == services_->byType.end() ? nullptr : it->second;
}

void UseBackend(Backend* backend) {
    CurrentBackend() = backend;
}

MainLoop& MainLoop::Current() {
    return Backend::Current().Loop();
}

bool MainLoop::IsInstalled() {
    return Backend::IsInstalled();
}

void RunOnWorker(std::function<void()> work) {
    Backend::Current().RunOnWorker(std::move(work));
}

}  // namespace Platform
