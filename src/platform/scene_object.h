// Scene objects, their components and behaviours: the world the game's scripts live in.
// An object owns its children and components; removal waits for the end of the frame, so an
// operation may still read an object it has just asked to remove.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

class SceneObject;
class Transform;
class Scene;
class Collider;
struct Collision;

class Component : public Object {
public:
    // The kinds the engine's hot paths (dispatch, removal, contact delivery) tell apart without
    // a cast; every other component is Other.
    enum class Kind : uint8_t { Other, Behaviour, RigidBody, Collider, Joint };

    ~Component() override;
    Kind GetKind() const { return kind_; }
    SceneObject& Owner() const { return *owner_; }
    Transform& GetTransform() const;
    // Queries forwarded to the owner, for brevity in scripts.
    template <class T> T* GetComponent() const;
    // False once removal of this component (or its object) has been asked for.
    bool IsPendingRemoval() const { return pendingRemoval_; }

protected:
    Component() = default;
    explicit Component(Kind kind) : kind_(kind) {}
    // Engine-internal notifications; behaviours turn them into their hooks.
    virtual void EngineCreated() {}
    virtual void EngineActivated(bool /*active*/) {}
    virtual void EngineRemoved() {}

private:
    friend class SceneObject;
    friend class Engine;
    friend class RemovalQueue;
    friend class Behaviour;
    SceneObject* owner_ = nullptr;
    unsigned long long creationOrder_ = 0;
    Kind kind_ = Kind::Other;
    bool pendingRemoval_ = false;
    bool created_ = false;
};

// Placement of a scene object: local position, rotation and scale under its parent.
class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Vec3 Position() const;
    void SetPosition(Vec3 position);
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 position) { localPosition_ = position; Changed(); }
    Quat Rotation() const;
    void SetRotation(Quat rotation);
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat rotation) { localRotation_ = glm::normalize(rotation); Changed(); }
    Vec3 EulerAngles() const { return math::ToEuler(Rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }
    Vec3 LocalEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::Euler(degrees)); }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 scale) { localScale_ = scale; Changed(); }
    Vec3 LossyScale() const;

    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    // Turns local +z towards the target point.
    void LookAt(Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));
    void LookAt(const Transform& target, Vec3 worldUp = Vec3(0, 1, 0)) { LookAt(target.Position(), worldUp); }
    void Translate(Vec3 worldOffset) { SetPosition(Position() + worldOffset); }

    Vec3 TransformPoint(Vec3 localPoint) const;
    Vec3 InverseTransformPoint(Vec3 worldPoint) const;
    Vec3 TransformDirection(Vec3 localDirection) const { return Rotation() * localDirection; }
    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const;

    Transform* Parent() const { return parent_; }
    // With keepWorldPlacement the object stays where it is in the world; otherwise its local
    // values are kept and it moves with the new parent.
    void SetParent(Transform* parent, bool keepWorldPlacement = true);
    const std::vector<Transform*>& Children() const { return children_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* Child(int index) const { return children_.at(static_cast<size_t>(index)); }
    int SiblingIndex() const;
    Transform* Find(const std::string& childName) const;  // a direct child by name
    Transform* Root();

    // Bumped on every change of this transform; physics reads it to sync kinematic bodies.
    unsigned long long Version() const { return version_; }
    // Whether this is a RectTransform: known without a cast, since layout and every canvas query ask.
    bool IsRect() const { return isRect_; }

protected:
    struct RectKind {};
    explicit Transform(RectKind) : isRect_(true) {}
    virtual void Changed() {
        ++version_;
        MarkStale();
        if (watchedBelow_) TellWatchers();
    }

private:
    friend class SceneObject;
    friend class Engine;
    friend class RemovalQueue;
    friend class PhysicsWorld;
    // The physics world asks to hear of the next change of a body's or collider's transform or
    // of any transform above it, so that each step it looks only at what may have moved. A
    // change tells every waiting watcher at or below it once and forgets them; they ask again
    // once they have caught up. A flagged way down is kept on every transform above a waiting
    // watcher; one left over after the watcher below was told costs only a look.
    void AwaitChange() {
        watchedHere_ = true;
        for (Transform* t = this; t && !t->watchedBelow_; t = t->parent_) t->watchedBelow_ = true;
    }
    void TellWatchers();
    // World values as last worked out. A change marks this transform's and everything below
    // stale (a fresh value's parent is always fresh, so the marking stops at the first stale
    // one); a read works out afresh only what is stale, and never walks up to check.
    void MarkStale() {
        if (!worldFresh_ && !rotationFresh_) return;
        worldFresh_ = rotationFresh_ = false;
        for (Transform* child : children_) child->MarkStale();
    }
    const Mat4& World() const;
    const Mat4& WorldInverse() const;
    const Quat& WorldRotation() const;
    bool isRect_ = false;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    unsigned long long version_ = 0;
    mutable Mat4 world_{1.0f};
    mutable unsigned long long worldToken_ = 0;  // a new one each time world_ is worked out
    mutable Mat4 worldInverse_{1.0f};
    mutable unsigned long long inverseOf_ = 0;  // the world matrix's token it inverts
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable bool worldFresh_ = false;
    mutable bool rotationFresh_ = false;
    bool watchedHere_ = false;   // a watcher on this object waits for its next change
    bool watchedBelow_ = false;  // here or below
};

// A script: the hooks are called by the engine in the order of the main loop.
class Behaviour : public Component {
public:
    Behaviour() : Component(Kind::Behaviour) {}
    ~Behaviour() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started_; }

    // Starts a routine owned by this behaviour; it runs at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Delayed calls by method name, counted in scaled game time.
    void RegisterMethod(const std::string& name, std::function<void()> method);
    void Invoke(const std::string& name, float delaySeconds);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

protected:
    // A kind of behaviour whose OnFrame, OnPhysicsStep and OnGui are final and empty says so, and
    // the engine leaves it out of the passes that call them: canvas elements come in hundreds.
    enum class FrameHooks { Taken, None };
    explicit Behaviour(FrameHooks hooks) : Component(Kind::Behaviour), frameHooks_(hooks == FrameHooks::Taken) {}

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    // The defaults of the three passes' hooks tell the engine that the behaviour does without
    // that hook: it leaves that pass at the end of the frame (an override that calls one, too).
    virtual void OnFrame() { emptyHooks_ |= 1u << kFramePass; }
    virtual void OnPhysicsStep() { emptyHooks_ |= 1u << kPhysicsPass; }
    virtual void OnTriggerContact(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionContact(Collision& /*collision*/) {}
    virtual void OnCollisionExit(Collision& /*collision*/) {}
    virtual void OnGui() { emptyHooks_ |= 1u << kGuiPass; }
    virtual void OnDestroy() {}

private:
    friend class Engine;
    friend class RoutineScheduler;
    friend class RemovalQueue;
    friend class DelayedCalls;
    friend class ContactHooks;
    void EngineCreated() override;
    void EngineActivated(bool active) override;
    void EngineRemoved() override;
    void UpdateRunnable();

    // The passes over every behaviour each frame or step, each with a list of its own.
    enum Pass : unsigned { kFramePass, kPhysicsPass, kGuiPass, kPassCount };
    bool frameHooks_ = true;   // called in the frame, physics-step and GUI passes
    unsigned emptyHooks_ = 0;  // bit per pass: that hook is the empty default
    bool enabled_ = true;
    bool started_ = false;
    bool hooksActive_ = false;  // OnEnable delivered and OnDisable not yet
    bool runnable_ = false;     // started, enabled, not being removed: receives frame and physics hooks
    int routineCount_ = 0;
    size_t dispatchIndex_ = 0;  // place in the engine's list of behaviours
    size_t passIndex_[kPassCount] = {};  // place in each pass's list, if it is in it
    std::vector<std::pair<std::string, std::function<void()>>> methods_;
};

class SceneObject : public Object {
public:
    // Creates an object in the scene under construction, else in the active scene.
    static SceneObject* Create(const std::string& name = "SceneObject", Transform* parent = nullptr);
    // The same with a transform of a subclass (the canvas uses its rectangle transform).
    static SceneObject* CreateWithTransform(const std::string& name, std::unique_ptr<Transform> transform,
                                            Transform* parent = nullptr);
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& GetTransform() const { return *transform_; }
    Scene* GetScene() const;
    SceneObject* Parent() const;
    std::vector<SceneObject*> Children() const;
    bool IsPendingRemoval() const { return pendingRemoval_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    static SceneObject* FindWithTag(const std::string& tag);
    static std::vector<SceneObject*> FindObjectsWithTag(const std::string& tag);
    // The first active component of a kind across all loaded scenes.
    template <class T> static T* FindFirstObjectOfType();
    static void ForEachLoadedObject(const std::function<void(SceneObject&)>& visit);

private:
    friend class Engine;
    friend class RemovalQueue;
    friend class SceneLoader;
    friend class Transform;
    friend class Scene;
    SceneObject(std::string name, std::unique_ptr<Transform> transform);
    void Attach(std::unique_ptr<Component> component);
    void RefreshActiveInHierarchy(bool parentActive);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingRemoval_ = false;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

// Creating and removing objects.
void Destroy(SceneObject* object);
void Destroy(SceneObject* object, float delaySeconds);  // scaled game time
void Destroy(Component* component);
// Moves a root object (or the root above it) to the scene that survives single-mode loads.
void KeepAcrossLoads(SceneObject* object);

// ---- template definitions ----

// The behaviour a component is, or none: a flag, not a cast.
inline Behaviour* AsBehaviour(Component* c) {
    return c && c->GetKind() == Component::Kind::Behaviour ? static_cast<Behaviour*>(c) : nullptr;
}

namespace component_detail {
// dynamic_cast compares type names as strings on every miss, and component queries miss a lot.
// Whether a component's dynamic type is a T, and where the T sits in it, never changes, so it is
// worked out once per (dynamic type, T) pair and remembered.
template <class T> T* Cast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        static constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
        static std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
        const std::type_info* type = &typeid(*c);
        auto it = offsets.find(type);
        if (it == offsets.end()) {
            T* t = dynamic_cast<T*>(c);
            std::ptrdiff_t offset =
                t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNotA;
            it = offsets.emplace(type, offset).first;
        }
        if (it->second == kNotA) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + it->second);
    }
}
}  // namespace component_detail

template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }

template <class T> T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->IsPendingRemoval()) continue;
        if (auto* t = component_detail::Cast<T>(c.get())) return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->IsPendingRemoval()) continue;
        if (auto* t = component_detail::Cast<T>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
        if (c->IsPendingRemoval()) continue;
        if (auto* t = component_detail::Cast<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (Transform* child : transform_->Children()) {
        child->Owner().CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T> T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->Parent()) {
        if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T> T* SceneObject::FindFirstObjectOfType() {
    T* found = nullptr;
    ForEachLoadedObject([&](SceneObject& o) {
        if (found || !o.ActiveInHierarchy()) return;
        if (auto* t = o.GetComponent<T>()) {
            if constexpr (std::is_base_of_v<Behaviour, T>) {
                if (!t->Enabled()) return;
            }
            found = t;
        }
    });
    return found;
}
