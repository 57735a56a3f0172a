/*
 * Implements the object tree, the on and off life of the behaviours in it, and lookup by tag.
 * Activation runs down the tree from parent to child; the engine is told of each object whose
 * effective state changes, and a behaviour turns that into OnEnable or OnDisable. Hooks run
 * through Engine::Guard. Nearly all else is passed to the current engine, which must therefore
 * exist before objects are made or changed.
 */
#include "platform/scene_object.h"

#include "engine/engine.h"
#include "engine/hierarchy_edits.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/rendering.h"

namespace {
// Only ever grows, so two equal readings mean that nothing was noted between them.
unsigned long long g_hierarchyEdits = 0;
}

unsigned long long hierarchy_edits::Count() { return g_hierarchyEdits; }
void hierarchy_edits::Note() { ++g_hierarchyEdits; }
// Compares exact types: a class derived from MeshRenderer gives false, as it may do more than
// show.
bool hierarchy_edits::OnlyShows(const Component& component) {
    const std::type_info& type = typeid(component);
    return type == typeid(Transform) || type == typeid(MeshHolder) || type == typeid(MeshRenderer);
}

// ---- Component ----

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

// ---- Behaviour ----

Behaviour::~Behaviour() = default;

bool Behaviour::IsActiveAndEnabled() const {
    return enabled_ && Owner().ActiveInHierarchy() && !IsPendingRemoval();
}

// Call this after any of the three conditions changes, because the engine is told the result here
// and does not learn of the change otherwise.
void Behaviour::UpdateRunnable() {
    runnable_ = hooksActive_ && started_ && !IsPendingRemoval();
    Engine::Current().SetRunnable(*this, runnable_);
}

void Behaviour::EngineCreated() {
    Engine::Guard("OnCreate", *this, [&] { OnCreate(); });
}

// `hooksActive_` makes OnEnable and OnDisable alternate, however often this is called. It is set
// before the hook runs, so a hook may call back in: if OnEnable calls SetEnabled(false), the
// nested call finds it true, clears it and runs OnDisable before OnEnable has returned.
void Behaviour::EngineActivated(bool active) {
    bool shouldRun = active && enabled_ && !(IsPendingRemoval() && active);
    if (shouldRun == hooksActive_) return;
    hooksActive_ = shouldRun;
    UpdateRunnable();
    if (shouldRun) {
        if (!started_) Engine::Current().NoteStartCandidate();
        Engine::Guard("OnEnable", *this, [&] { OnEnable(); });
    } else {
        // Disabling the behaviour alone, while its object stays active, leaves its routines
        // running.
        Engine::Guard("OnDisable", *this, [&] { OnDisable(); });
        // Routines belong to an active object: deactivating it ends them.
        if (!Owner().ActiveInHierarchy()) Engine::Current().Scheduler().StopAllOf(*this);
    }
}

// OnDisable runs only if the behaviour was active, and always before OnDestroy, which runs either
// way. Routines and delayed calls are ended in between, so none of those outlives the behaviour.
void Behaviour::EngineRemoved() {
    if (hooksActive_) {
        hooksActive_ = false;
        UpdateRunnable();
        Engine::Guard("OnDisable", *this, [&] { OnDisable(); });
    }
    runnable_ = false;
    Engine::Current().SetRunnable(*this, false);
    Engine::Current().Scheduler().StopAllOf(*this);
    Engine::Current().Delayed().Cancel(*this, nullptr);
    Engine::Guard("OnDestroy", *this, [&] { OnDestroy(); });
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before creation only the flag is stored, so OnEnable cannot come ahead of OnCreate through
    // this call.
    if (created_) EngineActivated(Owner().ActiveInHierarchy());
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    // `enabled_` is not tested: a disabled behaviour on an active object can still start routines.
    if (IsPendingRemoval() || !Owner().ActiveInHierarchy()) {
        Log::Warning("Routine not started: '" + Owner().Name() + "' is inactive or being removed");
        return {};
    }
    return Engine::Current().Scheduler().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { Engine::Current().Scheduler().Stop(handle); }

void Behaviour::StopAllRoutines() { Engine::Current().Scheduler().StopAllOf(*this); }

void Behaviour::RegisterMethod(const std::string& name, std::function<void()> method) {
    // Names are unique here: registering one again swaps the function in place.
    for (auto& m : methods_) {
        if (m.first == name) {
            m.second = std::move(method);
            return;
        }
    }
    methods_.emplace_back(name, std::move(method));
}

void Behaviour::Invoke(const std::string& name, float delaySeconds) {
    Engine::Current().ScheduleInvoke(*this, name, delaySeconds);
}

void Behaviour::CancelInvoke(const std::string& name) { Engine::Current().Delayed().Cancel(*this, &name); }

void Behaviour::CancelInvoke() { Engine::Current().Delayed().Cancel(*this, nullptr); }

bool Behaviour::IsInvoking(const std::string& name) const { return Engine::Current().Delayed().Has(*this, name); }

// ---- SceneObject ----

SceneObject::SceneObject(std::string name, std::unique_ptr<Transform> transform) : name_(std::move(name)) {
    // The raw pointer is taken before ownership moves into `components_`, where the transform is
    // always the first element.
    transform_ = transform.get();
    transform_->owner_ = this;
    components_.push_back(std::move(transform));
}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(const std::string& name, Transform* parent) {
    return Engine::Current().CreateObject(name, std::make_unique<Transform>(), parent);
}

SceneObject* SceneObject::CreateWithTransform(const std::string& name, std::unique_ptr<Transform> transform,
                                              Transform* parent) {
    return Engine::Current().CreateObject(name, std::move(transform), parent);
}

Scene* SceneObject::GetScene() const {
    const SceneObject* o = this;
    while (o->transform_->parent_) o = &o->transform_->parent_->Owner();
    // Only the root's `scene_` is consulted, so moving a root to another scene moves its whole
    // tree without touching the children.
    return o->scene_;
}

SceneObject* SceneObject::Parent() const { return transform_->parent_ ? &transform_->parent_->Owner() : nullptr; }

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    for (Transform* c : transform_->children_) out.push_back(&c->Owner());
    return out;
}

// The owner is set before the engine hears of the component, because registration may reach the
// object through it. A component added to an object being removed is marked as well, which keeps
// EngineActivated from enabling it.
void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    if (pendingRemoval_) c.pendingRemoval_ = true;
    components_.push_back(std::move(component));
    Engine::Current().RegisterComponent(c);
    // Only additions below a parent count as edits, and only of components that do more than show.
    if (transform_->parent_ && !hierarchy_edits::OnlyShows(c)) hierarchy_edits::Note();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    SceneObject* parent = Parent();
    // Under an inactive parent this changes the object's own flag but not its effective state:
    // false && true is still false. The flag takes effect once the parent becomes active.
    RefreshActiveInHierarchy(parent ? parent->ActiveInHierarchy() : true);
}

void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Rectangles are not laid out while hidden: one that shows again is, before it is drawn.
        if (now && transform_->IsRect()) static_cast<RectTransform*>(transform_)->MarkLayoutDirty();
        // The object's own change is announced before its children's, so parents are switched
        // before what hangs below them.
        Engine::Current().ObjectActivationChanged(*this);
    }
    // Copied because hooks run on the way may add or detach children. Each child gets this
    // object's state as it is at that moment, including a change made by such a hook.
    for (Transform* c : std::vector<Transform*>(transform_->children_)) {
        c->Owner().RefreshActiveInHierarchy(activeInHierarchy_);
    }
}

void SceneObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    // The store is told after the change and gets the old tag too, so it can move the object from
    // one list to the other.
    Engine::Current().Objects().TagChanged(*this, old);
}

// Returns null when no active object wears the tag. With several candidates the tag list is not
// trusted for order, and the walk over the scenes decides which comes first.
SceneObject* SceneObject::FindWithTag(const std::string& tag) {
    const std::vector<SceneObject*>* tagged = Engine::Current().Objects().Tagged(tag);
    if (tagged) {
        // Most tags are worn by one object at a time: when only one could be found, it is the
        // one a walk over every object would find.
        SceneObject* only = nullptr;
        int candidates = 0;
        for (SceneObject* o : *tagged) {
            if (!ObjectStore::IsFindable(*o)) continue;
            only = o;
            if (++candidates > 1) break;
        }
        if (candidates <= 1) return only;
    }
    SceneObject* found = nullptr;
    ForEachLoadedObject([&](SceneObject& o) {
        // The walk cannot be stopped early, so `found` keeps later matches from replacing the
        // first.
        if (!found && o.ActiveInHierarchy() && o.tag_ == tag) found = &o;
    });
    return found;
}

std::vector<SceneObject*> SceneObject::FindObjectsWithTag(const std::string& tag) {
    std::vector<SceneObject*> out;
    if (const std::vector<SceneObject*>* tagged = Engine::Current().Objects().Tagged(tag)) {
        for (SceneObject* o : *tagged) {
            if (ObjectStore::IsFindable(*o)) out.push_back(o);
        }
        // With two or more, the list is thrown away and gathered again, so that callers get the
        // objects in scene order.
        if (out.size() <= 1) return out;
        out.clear();
    }
    ForEachLoadedObject([&](SceneObject& o) {
        if (o.ActiveInHierarchy() && o.tag_ == tag) out.push_back(&o);
    });
    return out;
}

void SceneObject::ForEachLoadedObject(const std::function<void(SceneObject&)>& visit) {
    Engine::Current().ForEachLoadedObject(visit);
}

// ---- free functions ----

void Destroy(SceneObject* object) {
    // Null is accepted and does nothing, here and in the functions below.
    if (object) Engine::Current().RequestRemoval(*object);
}

void Destroy(SceneObject* object, float delaySeconds) {
    if (object) Engine::Current().RequestRemoval(*object, delaySeconds);
}

void Destroy(Component* component) {
    if (component) Engine::Current().RequestRemoval(*component);
}

void KeepAcrossLoads(SceneObject* object) {
    if (object) Engine::Current().KeepAcrossLoads(*object);
}
