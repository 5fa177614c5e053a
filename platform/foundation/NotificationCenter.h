/*
 * Declares a registry that gives each notification name its own Event, so a post reaches the
 * observers of that name alone.
 */
#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Event.h"

namespace Platform {

struct Notification {
    std::string name;
    nlohmann::json userInfo;
};

// Named notifications delivered to observers on the posting thread.
class NotificationCenter {
public:
    static NotificationCenter& Default();

    // The observer pointer is the key by which RemoveObserver() later finds the action, so pass
    // the same one to both.
    void AddObserver(const std::string& name, std::function<void(const Notification&)> action,
                     const void* observer);
    void RemoveObserver(const void* observer, const std::string& name);
    // Without userInfo the observers get a JSON null, not an empty object.
    void Post(const std::string& name, nlohmann::json userInfo = nullptr);
    std::size_t ObserverCount(const std::string& name);

private:
    Event<const Notification&>& EventFor(const std::string& name);

    // Guards the map, not the calls made on an Event found in it.
    std::mutex mutex_;
    std::map<std::string, Event<const Notification&>> events_;
};

}  // namespace Platform
