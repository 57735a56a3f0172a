// The class-wide message bus keyed by command type: subscribers of a type are called, in
// subscription order, with each command published as that type. The table lives for the whole
// run; a subscriber that goes away deletes itself.
#pragma once

#include <any>
#include <map>
#include <stdexcept>
#include <typeindex>
#include <vector>

#include "toolkit/MediatorCallback.h"

class Mediator {
public:
    Mediator() = delete;

    // The key is T as named at the call, not the run-time type of the command.
    template <class T> static void Subscribe(MediatorCallback<T> callback);
    // Removes the last registration of the callback; an unknown one changes nothing.
    template <class T> static void DeleteSubscriber(MediatorCallback<T> callback);
    // Calls the list as it stood when the publication began; a failing callback stops it.
    template <class T> static void Publish(const T& command);

    // For the bus's own checks: whether T has an entry in the table.
    template <class T> static bool HasSubscribers() { return _subscribers.count(typeid(T)) > 0; }

private:
    // Each list holds MediatorCallback<T> values of its key's type, in subscription order.
    static inline std::map<std::type_index, std::vector<std::any>> _subscribers;
    static void RequireCallback(bool present) {
        if (!present) throw std::invalid_argument("Mediator: missing argument 'callback'");
    }
};

template <class T> void Mediator::Subscribe(MediatorCallback<T> callback) {
    RequireCallback(static_cast<bool>(callback));
    _subscribers[typeid(T)].push_back(std::move(callback));
}

template <class T> void Mediator::DeleteSubscriber(MediatorCallback<T> callback) {
    RequireCallback(static_cast<bool>(callback));
    auto& table = _subscribers;
    auto entry = table.find(typeid(T));
    if (entry == table.end()) return;
    auto& list = entry->second;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (std::any_cast<const MediatorCallback<T>&>(*it) == callback) {
            list.erase(std::next(it).base());
            break;
        }
    }
    if (list.empty()) table.erase(entry);
}

template <class T> void Mediator::Publish(const T& command) {
    auto& table = _subscribers;
    auto entry = table.find(typeid(T));
    if (entry == table.end()) return;
    std::vector<std::any> snapshot = entry->second;
    for (const std::any& callback : snapshot) std::any_cast<const MediatorCallback<T>&>(callback)(command);
}
