#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {

// A handler list that can be changed from any thread while it is raised: every change swaps in a new
// immutable list with compare-and-swap, and Raise works on the list it loaded.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // The key identifies the handler for Remove (an owner object, say); null keys never match.
    void Add(Handler handler, const void* key = nullptr) {
        // Copied, not moved: a lost compare-and-swap runs the change again.
        Update([&](List& list) { list.push_back(Entry{handler, key}); });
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
        const auto list = handlers_.load();
        if (!list) {
            return;
        }
        for (const auto& entry : *list) {
            entry.handler(args...);
        }
    }

    std::size_t Count() const {
        const auto list = handlers_.load();
        return list ? list->size() : 0;
    }

private:
    struct Entry {
        Handler handler;
        const void* key;
    };
    using List = std::vector<Entry>;

    template <typename Change>
    void Update(Change&& change) {
        auto current = handlers_.load();
        for (;;) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            change(*next);
            std::shared_ptr<const List> desired = std::move(next);
            if (handlers_.compare_exchange_weak(current, desired)) {
                return;
            }
        }
    }

    std::atomic<std::shared_ptr<const List>> handlers_;
};

}  // namespace Platform
