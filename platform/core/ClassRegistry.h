#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Platform {

class Object;

// Classes the platform creates by name (the application delegate, view controllers).
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    static void Register(const std::string& name, Factory factory);
    static bool IsRegistered(const std::string& name);
    // Throws Error when no class has this name.
    static std::shared_ptr<Object> Create(const std::string& name);
};

// Base of everything the platform may hold by name.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
};

}  // namespace Platform
