#include "platform/core/ClassRegistry.h"

#include "platform/core/Error.h"

namespace Platform {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ClassRegistry::Factory> factories;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void ClassRegistry::Register(const std::string& name, Factory factory) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.factories[name] = std::move(factory);
}

bool ClassRegistry::IsRegistered(const std::string& name) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    return registry.factories.count(name) != 0;
}

std::shared_ptr<Object> ClassRegistry::Create(const std::string& name) {
    Factory factory;
    {
        auto& registry = TheRegistry();
        const std::lock_guard lock(registry.mutex);
        const auto it = registry.factories.find(name);
        if (it == registry.factories.end()) {
            throw Error("no class registered as " + name);
        }
        factory = it->second;
    }
    return factory();
}

}  // namespace Platform
