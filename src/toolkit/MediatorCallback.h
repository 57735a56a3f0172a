// A subscriber of the message bus for commands of type T. Copies share one identity, so the
// copy handed to Subscribe can later be handed to DeleteSubscriber.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "toolkit/ICommand.h"

template <class T>
class MediatorCallback {
    static_assert(std::is_base_of_v<ICommand, T>, "commands implement ICommand");

public:
    using Function = std::function<void(const T&)>;

    MediatorCallback() = default;
    MediatorCallback(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const T&> &&
                                                !std::is_same_v<std::decay_t<F>, MediatorCallback>>>
    MediatorCallback(F&& function) {
        Function f(std::forward<F>(function));
        if (f) _function = std::make_shared<Function>(std::move(f));
    }

    explicit operator bool() const { return _function != nullptr; }
    void operator()(const T& command) const { (*_function)(command); }
    bool operator==(const MediatorCallback& other) const { return _function == other._function; }

private:
    std::shared_ptr<Function> _function;
};
