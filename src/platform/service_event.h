// A notification of a service SDK: listeners subscribe and get an id back to unsubscribe with.
// The SDK stand-ins raise them from the main loop, never from inside the call that caused them.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class ServiceEvent {
public:
    using Listener = std::function<void(Args...)>;

    int Subscribe(Listener listener) {
        int id = nextId_++;
        listeners_.emplace_back(id, std::move(listener));
        return id;
    }
    void Unsubscribe(int id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }
    bool HasSubscribers() const { return !listeners_.empty(); }
    int SubscriberCount() const { return static_cast<int>(listeners_.size()); }

    // A listener may subscribe or unsubscribe while it is told: the list is read once, up front,
    // and a listener removed meanwhile is skipped.
    void Raise(Args... args) const {
        auto snapshot = listeners_;
        for (const auto& [id, listener] : snapshot) {
            if (!Contains(id)) continue;
            listener(args...);
        }
    }

private:
    bool Contains(int id) const {
        for (const auto& entry : listeners_) {
            if (entry.first == id) return true;
        }
        return false;
    }
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};
