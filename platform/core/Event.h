#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// A handler list that can be changed from any thread while it is raised: every change swaps in a new
// immutable list under a short lock, and Raise works on the list it took, outside the lock, so a
// handler may add or remove handlers.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // The key identifies the handler for Remove (an owner object, say); null keys never match.
    void Add(Handler handler, const void* key = nullptr) {
        Update([&](List& list) { list.push_back(Entry{std::move(handler), key}); });
    }

    // Removes the last handler added with this key, as a delegate list does; nothing when none matches.
    void Remove(const void* key) {
        Update([&](List& list) {
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                if (key != nullptr && it->key == key) {
                    list.erase(std::next(it).base());
                    return;
                }
            }
        });
    }

    void Raise(Args... args) const {
        const auto list = Snapshot();
        if (!list) {
            return;
        }
        for (const auto& entry : *list) {
            entry.handler(args...);
        }
    }

    std::size_t Count() const {
        const auto list = Snapshot();
        return list ? list->size() : 0;
    }

private:
    struct Entry {
        Handler handler;
        const void* key;
    };
    using List = std::vector<Entry>;

    std::shared_ptr<const List> Snapshot() const {
        const std::lock_guard lock(mutex_);
        return handlers_;
    }

    // Handlers are copied outside the lock; only the swap of the list is guarded.
    template <typename Change>
    void Update(Change&& change) {
        const std::lock_guard lock(mutex_);
        auto next = handlers_ ? std::make_shared<List>(*handlers_) : std::make_shared<List>();
        change(*next);
        handlers_ = std::move(next);
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const List> handlers_;
};

}  // namespace Platform
