// A shared pointer that many threads read and replace, with the surface of
// std::atomic<std::shared_ptr<T>>, which not every standard library we build with provides. Neither
// does the standard one promise to be lock-free, so a short lock costs nothing in kind.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

template <class T>
class AtomicSharedPtr {
public:
    AtomicSharedPtr() = default;
    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

    std::shared_ptr<T> load() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }

    // Whatever is let go is released outside the lock: its destructor may come back here.
    void store(std::shared_ptr<T> desired) {
        std::shared_ptr<T> replaced;
        std::lock_guard<std::mutex> lock(mutex_);
        replaced = std::exchange(value_, std::move(desired));
    }

    // Replaces the value when it still is `expected`; otherwise `expected` learns the current value.
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        std::shared_ptr<T> replaced;
        std::lock_guard<std::mutex> lock(mutex_);
        if (value_ != expected) {
            replaced = std::exchange(expected, value_);
            return false;
        }
        replaced = std::exchange(value_, std::move(desired));
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};
