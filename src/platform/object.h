// Lifetime base of every engine object and the weak handle `Ref<T>` that reads as none
// once its target has been removed, whatever the frame.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

class Object;

// Shared between an object and every Ref to it; the object clears it when its removal takes effect.
struct LifeToken {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True until the removal of the object has taken effect.
    bool IsAlive() const { return life_->object != nullptr; }
    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    // Unique per object for the whole run; handy as a stable key.
    unsigned long long InstanceId() const { return instanceId_; }

protected:
    // Called by the engine when removal takes effect; Refs read as none from then on.
    void MarkRemoved() { life_->object = nullptr; }
    friend class Engine;
    friend class SceneObject;

private:
    std::shared_ptr<LifeToken> life_;
    unsigned long long instanceId_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) { Reset(static_cast<T*>(other.Get())); }

    T* Get() const { return (life_ && life_->object) ? target_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    void Reset(T* target = nullptr) {
        target_ = target;
        life_.reset();
        if (!target) return;
        const Object* owner;
        if constexpr (std::is_base_of_v<Object, T>) {
            owner = static_cast<const Object*>(target);
        } else {
            owner = dynamic_cast<const Object*>(target);
        }
        if (owner && owner->IsAlive()) {
            life_ = owner->Life();
        } else {
            target_ = nullptr;
        }
    }

private:
    T* target_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};
