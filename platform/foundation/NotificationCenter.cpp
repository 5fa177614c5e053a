/*
 * Keeps one Event per notification name and sends adding, removing, raising and counting through
 * EventFor(), which creates the entry when a name is first used, even by a count.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/core/Backend.h"

namespace Platform {

NotificationCenter& NotificationCenter::Default() {
    return Backend::Get<NotificationCenter>();
}

Event<const Notification&>& NotificationCenter::EventFor(const std::string& name) {
    // The lock ends with this lookup, so an action run by Post() can call back into the center
    // without deadlocking on mutex_. The returned reference stays good because std::map nodes do
    // not move and this class erases none.
    const std::lock_guard lock(mutex_);
    return events_[name];
}

void NotificationCenter::AddObserver(const std::string& name, std::function<void(const Notification&)> action,
                                     const void* observer) {
    EventFor(name).Add(std::move(action), observer);
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name) {
    EventFor(name).Remove(observer);
}

void NotificationCenter::Post(const std::string& name, nlohmann::json userInfo) {
    EventFor(name).Raise(Notification{name, std::move(userInfo)});
}

std::size_t NotificationCenter::ObserverCount(const std::string& name) {
    return EventFor(name).Count();
}

}  // namespace Platform
