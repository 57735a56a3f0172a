// A class-wide event of the publisher layer. Subscribing and unsubscribing replace the whole
// subscriber list by compare-and-swap in a retry loop, so they are safe from any thread; raising
// reads the list once, so a subscriber that unsubscribes while it is told does not upset the rest.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/atomic_shared_ptr.h"

namespace QuenfallSDK {

template <class... Args>
class AtomicEvent {
public:
    using Handler = std::function<void(Args...)>;

    // The id unsubscribes again.
    int Subscribe(Handler handler) {
        int id = nextId_.fetch_add(1);
        auto shared = std::make_shared<const Handler>(std::move(handler));
        Update([&](List& list) { list.emplace_back(id, shared); });
        return id;
    }
    void Unsubscribe(int id) {
        Update([id](List& list) { std::erase_if(list, [id](const Entry& e) { return e.first == id; }); });
    }
    bool HasSubscribers() const {
        auto list = list_.load();
        return list && !list->empty();
    }
    // With no subscriber nothing happens.
    void Raise(Args... args) const {
        auto list = list_.load();
        if (!list) return;
        for (const auto& entry : *list) (*entry.second)(args...);
    }
    void Clear() { list_.store(nullptr); }

private:
    using Entry = std::pair<int, std::shared_ptr<const Handler>>;
    using List = std::vector<Entry>;

    template <class Change> void Update(Change change) {
        auto current = list_.load();
        while (true) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            change(*next);
            std::shared_ptr<const List> replacement = std::move(next);
            if (list_.compare_exchange_weak(current, replacement)) return;
        }
    }

    AtomicSharedPtr<const List> list_;
    std::atomic<int> nextId_{1};
};

}  // namespace QuenfallSDK
