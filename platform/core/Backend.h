#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace Platform {

class MainLoop;

// The one seam where a backend plugs in: the main loop, the worker queue and each platform service.
// Services are looked up by interface type, so each area adds its own without touching this class.
class Backend {
public:
    virtual ~Backend();

    virtual MainLoop& Loop() = 0;
    virtual void RunOnWorker(std::function<void()> work) = 0;
    virtual std::string Name() const = 0;

    static Backend& Current();
    static bool IsInstalled();

    template <typename Service>
    void Provide(std::shared_ptr<Service> service) {
        ProvideErased(std::type_index(typeid(Service)), std::static_pointer_cast<void>(std::move(service)));
    }

    // Throws Error naming the service when the backend has none ("no camera", say).
    template <typename Service>
    static Service& Get() {
        return *static_cast<Service*>(
            Current().GetErased(std::type_index(typeid(Service)), typeid(Service).name()));
    }

    // The shared instance itself, for callers that keep it.
    template <typename Service>
    static std::shared_ptr<Service> GetShared() {
        Service& service = Get<Service>();
        return std::shared_ptr<Service>(Current().SharedErased(std::type_index(typeid(Service))), &service);
    }

    template <typename Service>
    static bool Has() {
        return IsInstalled() && Current().HasErased(std::type_index(typeid(Service)));
    }

protected:
    Backend();

private:
    void ProvideErased(std::type_index type, std::shared_ptr<void> service);
    void* GetErased(std::type_index type, const char* name);
    bool HasErased(std::type_index type) const;
    std::shared_ptr<void> SharedErased(std::type_index type) const;

    struct Services;
    std::unique_ptr<Services> services_;
};

// Makes the backend current for the whole process; called once, in main or by a test fixture.
void UseBackend(Backend* backend);

}  // namespace Platform
