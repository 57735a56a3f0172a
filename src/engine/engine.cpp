/*
 * Drives the game: RunFrame advances the clock and then runs loads, input, starts, physics, hooks,
 * routines, rendering and removals in a fixed order. The engine owns the objects and scenes; new
 * components wait in a nursery while something is being built and are then awakened together.
 * Removal has two stages, marking at once and destroying at the end of the frame or during an
 * unload. Hooks may create, remove or load at almost any point, so lists are swapped out, copied
 * or walked by index before foreign code runs, and weak handles are checked again before use.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace {
// Engines nest: each constructor remembers the one before it and its destructor puts that one
// back, so they have to be destroyed in reverse order of creation.
Engine* g_current = nullptr;
// Every object wears it from the start; a find for it walks the scenes.
const char* const kUntagged = "Untagged";
}

Engine::Engine(EngineSettings settings)
    : settings_(settings), screenWidth_(settings.screenWidth), screenHeight_(settings.screenHeight) {
    previous_ = g_current;
    g_current = this;
    // Seeding the shared source here makes a run repeatable from its settings.
    Random::Seed(settings.seed);
}

Engine::~Engine() {
    // Scenes go first, while the systems still exist to be told of each removal and Current still
    // leads removal hooks to this engine.
    DestroyAllScenes();
    scheduler_.Clear();
    // These are plain pointers into systems_, so they are cleared before their owners.
    systemsInOrder_.clear();
    systemSlots_.clear();
    systems_.clear();
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) {
        // A platform call with no engine running is a programming error in a test or tool.
        static Engine fallback;
        // Constructing the fallback also sets g_current, so later calls return it by the normal
        // path and an engine made afterwards nests on top of it.
        return fallback;
    }
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::ReportHookFailure(const char* hook, Behaviour& b, const char* what) {
    Log::Error(std::string(hook) + " of '" + b.Owner().Name() + "' failed: " + what);
}

// A presenter's own size wins; the configured size serves runs without one.
int Engine::ScreenWidth() const { return presenter_ ? presenter_->ScreenWidth() : screenWidth_; }
int Engine::ScreenHeight() const { return presenter_ ? presenter_->ScreenHeight() : screenHeight_; }

void Engine::RemoveInputSource(InputSource* source) { std::erase(inputSources_, source); }

size_t Engine::NextSystemSlot() {
    // One counter for the whole process, so a slot number means the same in every engine.
    static size_t next = 0;
    return next++;
}

void Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
    systems_.push_back(std::move(system));
    // The stable sort keeps systems of equal order in the sequence they were added.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    systemsInOrder_.clear();
    for (const auto& s : systems_) systemsInOrder_.push_back(s.get());
}

// ---- the main loop ----

void Engine::RunFrame(double rawDelta) {
    // The negated test also turns NaN into an empty frame.
    if (!(rawDelta >= 0.0)) rawDelta = 0.0;
    Clock& c = clock_;
    c.frame += 1;
    // A long stall is cut to the maximum, so the game slows down instead of facing a pile of
    // physics steps. Scaled time follows: at a time scale of 0.5, a 0.02 s frame advances gameTime
    // by 0.01 s and unscaledTime by 0.02 s.
    c.unscaledDelta = static_cast<float>(std::min(rawDelta, static_cast<double>(Time::kMaxFrameDelta)));
    c.delta = c.unscaledDelta * c.timeScale;
    c.gameTime += c.delta;
    c.unscaledTime += c.unscaledDelta;
    c.sinceLevelLoad += c.delta;

    // 1. Scene loads requested on earlier frames.
    ApplyPendingLoads();

    // 2. Input.
    input_.BeginFrame();
    if (inputRecorder_) inputRecorder_->FrameBegins(c.frame, c.unscaledDelta, ScreenWidth(), ScreenHeight());
    ForEachAsItStands(inputSources_, [this, &c](InputSource& source) {
        eventScratch_.clear();
        source.Poll(c.frame, eventScratch_);
        for (const InputEvent& e : eventScratch_) {
            // Events are applied one by one in the order polled, and recorded in that same order.
            input_.Apply(e);
            if (inputRecorder_) inputRecorder_->EventApplied(c.frame, e);
        }
    });
    // The request sticks, but this frame still runs to its end; RunFrames and RunSeconds look at
    // it between frames.
    if (input_.quitRequested) quitRequested_ = true;
    ForEachSystem([](EngineSystem& s) { s.AfterInput(); });

    // 3. First frame of behaviours that became active.
    StartPending();

    // 4. Physics steps.
    RunPhysicsSteps();

    // 5. Frame hooks.
    DispatchFrameHooks();

    // 6. Routines, delayed calls, tweens.
    scheduler_.ResumeFrame(c.frame, c.gameTime, c.unscaledTime);
    ProcessInvokes();
    ForEachSystem([&c](EngineSystem& s) { s.LateFrame(c.delta, c.unscaledDelta); });

    // 7. Render, then the GUI pass.
    ForEachSystem([](EngineSystem& s) { s.BeforeRender(); });
    if (presenter_) presenter_->RenderFrame();
    // Between rendering and presenting, so that GUI drawing can still join this frame's picture.
    DispatchToRunnable("OnGui", [](Behaviour& b) { b.OnGui(); });
    if (presenter_) presenter_->PresentFrame();

    // 8. Removals, timed removals that are due, scene unloads.
    ProcessTimedRemovals();
    // Timed removals that came due were just turned into ordinary requests, so they are carried
    // out in this same frame.
    ProcessRemovals();
    ProcessUnloads();
    CompactBehaviours();
}

void Engine::DispatchFrameHooks() {
    DispatchToRunnable("OnFrame", [](Behaviour& b) { b.OnFrame(); });
}

void Engine::EndDispatch() {
    // Passes can nest; only the outermost may change the list, since the outer ones are still
    // walking it.
    if (--dispatchDepth_ > 0) return;
    // Behaviours made during the pass join the list now, in the order they were made.
    for (Behaviour* b : arrivals_) {
        // Emptied by ForgetBehaviour when the newcomer was removed before the pass ended.
        if (!b) continue;
        // The index given at registration was provisional. With 10 in the list, newcomers hold 10
        // and 11; if the first is gone, the second moves down to 10.
        b->dispatchIndex_ = behaviours_.size();
        behaviours_.push_back(b);
        hookTargets_.push_back(HookTarget(b, b->runnable_));
    }
    arrivals_.clear();
}

void Engine::RunFrames(int count, double rawDelta) {
    for (int i = 0; i < count && !quitRequested_; ++i) RunFrame(rawDelta);
}

void Engine::RunSeconds(double seconds, double rawDelta) {
    double elapsed = 0;
    // The margin absorbs rounding: ten steps of 0.1 add up to just under 1, and a plain comparison
    // would run an eleventh frame. rawDelta must be above zero for elapsed to advance.
    while (elapsed + 1e-9 < seconds && !quitRequested_) {
        RunFrame(rawDelta);
        elapsed += rawDelta;
    }
}

void Engine::StartPending() {
    // Inactive behaviours (switched-off car parts) wait here for long; walk them only when
    // something may have changed.
    if (pendingStart_.empty() || !startCandidates_) return;
    // Cleared before the hooks run, so a behaviour created by an OnStart can set it again for the
    // next frame.
    startCandidates_ = false;
    // Behaviours created by an OnStart start on the next frame.
    size_t count = pendingStart_.size();
    std::vector<Ref<Behaviour>> waiting;
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = pendingStart_[i].Get();
        if (!b || b->started_ || b->IsPendingRemoval()) continue;
        // Behaviours on inactive objects keep their place in line until they are switched on.
        if (!b->hooksActive_) {
            waiting.push_back(pendingStart_[i]);
            continue;
        }
        // Set before the hook, so the check above keeps OnStart from ever running twice, whatever
        // the hook does.
        b->started_ = true;
        b->UpdateRunnable();
        Guard("OnStart", *b, [b] { b->OnStart(); });
    }
    // Entries appended while the hooks ran have not been looked at yet and must survive the swap.
    for (size_t i = count; i < pendingStart_.size(); ++i) waiting.push_back(pendingStart_[i]);
    pendingStart_.swap(waiting);
}

void Engine::RunPhysicsSteps() {
    Clock& c = clock_;
    // While paused the accumulator keeps its remainder, and stepping resumes from there.
    if (c.timeScale <= 0.0f) return;
    c.accumulator += c.delta;
    const double step = Time::kPhysicsStep;
    // Runs as many whole steps as have built up and carries the rest over: if the step were 0.02,
    // then 0.05 would give two steps and leave 0.01. The tolerance lets a step run when rounding
    // leaves the sum a hair short.
    while (c.accumulator >= step - 1e-7) {
        c.accumulator -= step;
        c.physicsStep += 1;
        c.inPhysicsStep = true;
        // Within a step, behaviour hooks come first, then waiting routines, then the systems, so
        // forces or moves made by the hooks are in place when the systems step.
        DispatchToRunnable("OnPhysicsStep", [](Behaviour& b) { b.OnPhysicsStep(); });
        scheduler_.ResumePhysicsStep(c.physicsStep);
        ForEachSystem([](EngineSystem& s) { s.PhysicsStep(Time::kPhysicsStep); });
        c.inPhysicsStep = false;
    }
    // The tolerance can overdraw by a tiny amount, which is forgiven here.
    if (c.accumulator < 0) c.accumulator = 0;
}

// ---- objects ----

SceneObject* Engine::CreateObject(const std::string& name, std::unique_ptr<Transform> transform, Transform* parent) {
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(name, std::move(transform)));
    SceneObject* object = owned.get();
    // objects_ is the owner; the hierarchy and the scenes hold plain pointers.
    objects_.emplace(object, std::move(owned));
    if (parent) {
        object->transform_->parent_ = parent;
        parent->children_.push_back(object->transform_);
        object->activeInHierarchy_ = parent->Owner().ActiveInHierarchy();
        // A child created under a parent on its way out is marked too, and is destroyed with it.
        if (parent->Owner().IsPendingRemoval()) object->pendingRemoval_ = true;
    } else {
        // A scene being built claims new root objects even when another scene is active. Only
        // roots store a scene; for children it is found by walking up.
        Scene* scene = constructionScene_ ? constructionScene_ : activeScene_;
        if (!scene) {
            // Objects made before any scene load live in a default scene.
            auto fresh = std::make_unique<Scene>();
            fresh->name_ = "Default";
            fresh->loaded_ = true;
            scene = fresh.get();
            scenes_.push_back(std::move(fresh));
            activeScene_ = scene;
        }
        object->scene_ = scene;
        scene->roots_.push_back(object);
    }
    // Comes after the parent or scene is set, because registering may awaken the transform
    // immediately, and that reads the active state.
    RegisterComponent(*object->transform_);
    if (object->transform_->IsRect()) static_cast<RectTransform*>(object->transform_)->MarkLayoutDirty();
    return object;
}

void Engine::RegisterComponent(Component& component) {
    component.creationOrder_ = nextCreationOrder_++;
    if (auto* b = AsBehaviour(&component)) {
        if (!b->frameHooks_) {
            b->dispatchIndex_ = kNotDispatched;
        } else if (dispatchDepth_ > 0) {
            // Not started, so not called in this pass; the list must not move under it.
            b->dispatchIndex_ = behaviours_.size() + arrivals_.size();
            arrivals_.push_back(b);
        } else {
            b->dispatchIndex_ = behaviours_.size();
            behaviours_.push_back(b);
            // Keeps hookTargets_ in step with behaviours_, slot for slot; a behaviour that has not
            // started gets the inert target.
            hookTargets_.push_back(&inert_);
        }
        pendingStart_.push_back(Ref<Behaviour>(b));
        startCandidates_ = true;
    }
    // During construction components only queue up; otherwise each is awakened as soon as it is
    // added.
    if (constructionDepth_ > 0) {
        nursery_.push_back(&component);
    } else {
        std::vector<Component*> one{&component};
        Awaken(one);
    }
}

void Engine::Awaken(std::vector<Component*>& created) {
    // Every component is created before any is enabled, so OnCreate may read its siblings.
    std::vector<Ref<Component>> refs(created.begin(), created.end());
    // Weak handles, because one component's hook may destroy another in the same batch.
    for (auto& ref : refs) {
        Component* c = ref.Get();
        if (!c || c->created_) continue;
        c->created_ = true;
        c->EngineCreated();
    }
    for (auto& ref : refs) {
        Component* c = ref.Get();
        if (!c || c->pendingRemoval_) continue;
        // Components on inactive objects are created but not activated; ObjectActivationChanged
        // does that when the object is switched on.
        if (c->Owner().ActiveInHierarchy()) c->EngineActivated(true);
    }
}

void Engine::BeginConstruction() { ++constructionDepth_; }

void Engine::EndConstruction() {
    // Inner builds only lower the depth, so everything wakes together when the outermost one ends.
    if (--constructionDepth_ > 0) return;
    constructionScene_ = nullptr;
    std::vector<Component*> batch;
    // The nursery is emptied before any hook runs, so a build started by a hook collects into a
    // fresh list.
    batch.swap(nursery_);
    Awaken(batch);
}

SceneObject* Engine::InstantiateTemplate(const TemplateBuilder& builder, const std::string& name,
                                         const std::optional<std::pair<Vec3, Quat>>& placement, Transform* parent) {
    bool outermost = constructionDepth_ == 0;
    if (outermost && !constructionScene_) constructionScene_ = parent ? parent->Owner().GetScene() : activeScene_;
    BeginConstruction();
    SceneObject* root = CreateObject(name, std::make_unique<Transform>(), parent);
    try {
        builder(*root);
    } catch (const std::exception& e) {
        // A builder that throws leaves what it made so far, and the object is still returned. The
        // failure is caught here so that EndConstruction runs; otherwise the depth would stay
        // raised and later components would never wake.
        Log::Error("Template '" + name + "' failed to build: " + e.what());
    }
    // Placed after the builder but before waking, so creation hooks already see the final
    // position.
    if (placement) {
        root->GetTransform().SetPosition(placement->first);
        root->GetTransform().SetRotation(placement->second);
    }
    EndConstruction();
    return root;
}

void Engine::ObjectActivationChanged(SceneObject& object) {
    bool active = object.activeInHierarchy_;
    ForEachComponentAsItStands(object, [active](Component& c) {
        // Components still in the nursery are passed over; Awaken reads the active state when
        // their turn comes.
        if (c.created_ && !c.pendingRemoval_) c.EngineActivated(active);
    });
}

void Engine::RequestRemoval(SceneObject& object) {
    if (object.pendingRemoval_ || !object.IsAlive()) return;
    // The whole subtree is marked at once, which stops its hooks for the rest of the frame. Only
    // the top object is queued, as RemoveNow takes the children with it.
    std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
        o.pendingRemoval_ = true;
        for (auto& c : o.components_) {
            c->pendingRemoval_ = true;
            if (auto* b = AsBehaviour(c.get())) b->UpdateRunnable();
        }
        for (Transform* child : o.transform_->children_) mark(child->Owner());
    };
    mark(object);
    pendingRemovals_.push_back(Ref<SceneObject>(&object));
}

void Engine::RequestRemoval(SceneObject& object, float delaySeconds) {
    // Zero, negative and NaN delays become a plain request. Others are due in game time, so they
    // wait while the game is paused.
    if (!(delaySeconds > 0.0f)) {
        RequestRemoval(object);
        return;
    }
    timedRemovals_.push_back({Ref<SceneObject>(&object), clock_.gameTime + delaySeconds});
}

void Engine::RequestRemoval(Component& component) {
    if (&component == component.owner_->transform_) {
        Log::Warning("The transform of '" + component.Owner().Name() + "' cannot be removed on its own");
        return;
    }
    if (component.pendingRemoval_) return;
    component.pendingRemoval_ = true;
    // OnDisable comes with the removal at the end of the frame; no hooks until then.
    if (auto* b = AsBehaviour(&component)) b->UpdateRunnable();
    pendingComponentRemovals_.push_back(Ref<Component>(&component));
}

void Engine::ProcessTimedRemovals() {
    if (timedRemovals_.empty()) return;
    // Most frames nothing is due: the list is only looked at, not copied.
    const double now = clock_.gameTime + 1e-9;
    if (std::none_of(timedRemovals_.begin(), timedRemovals_.end(), [now](const TimedRemoval& t) { return now >= t.due; })) {
        return;
    }
    std::vector<TimedRemoval> keep;
    std::vector<TimedRemoval> due;
    for (auto& t : timedRemovals_) (now >= t.due ? due : keep).push_back(t);
    // The kept entries go back before any request is made, and an object that vanished in the
    // meantime is skipped through its handle.
    timedRemovals_.swap(keep);
    for (auto& t : due) {
        if (SceneObject* o = t.object.Get()) RequestRemoval(*o);
    }
}

void Engine::ProcessRemovals() {
    // Removal hooks may request more removals, so this goes round until both queues stay empty.
    while (!pendingRemovals_.empty() || !pendingComponentRemovals_.empty()) {
        std::vector<Ref<Component>> components;
        components.swap(pendingComponentRemovals_);
        for (auto& r : components) {
            Component* c = r.Get();
            // When the owner is going too, the component is left to RemoveNow, so its removal hook
            // runs once.
            if (c && !c->Owner().pendingRemoval_) RemoveComponentNow(*c);
        }
        std::vector<Ref<SceneObject>> objects;
        objects.swap(pendingRemovals_);
        for (auto& r : objects) {
            if (SceneObject* o = r.Get()) RemoveNow(*o);
        }
    }
}

void Engine::RemoveComponentNow(Component& component) {
    if (auto* b = AsBehaviour(&component)) {
        // A behaviour that was never created gets no removal hook.
        if (b->created_) b->EngineRemoved();
        ForgetBehaviour(*b);
    }
    ForEachSystem([&component](EngineSystem& s) { s.ComponentRemoved(component); });
    component.MarkRemoved();
    auto& list = component.owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &component) {
            // This destroys the component, so the hook, the systems and MarkRemoved all have to
            // come before it.
            list.erase(it);
            break;
        }
    }
}

void Engine::RemoveNow(SceneObject& object) {
    Ref<SceneObject> self(&object);
    // Children first.
    for (Transform* child : std::vector<Transform*>(object.transform_->children_)) {
        if (child->Owner().IsAlive()) RemoveNow(child->Owner());
    }
    // A hook run for a child may have removed this object already.
    if (!self) return;
    ForEachComponentAsItStands(object, [this](Component& c) {
        if (auto* b = AsBehaviour(&c)) {
            if (b->created_) b->EngineRemoved();
            ForgetBehaviour(*b);
        }
        ForEachSystem([&c](EngineSystem& s) { s.ComponentRemoved(c); });
    });
    ForEachSystem([&object](EngineSystem& s) { s.ObjectRemoved(object); });
    // Only after the systems have been told, so they can still see where the object stood in the
    // hierarchy.
    DetachFromParentOrScene(object);
    for (auto& c : object.components_) c->MarkRemoved();
    object.MarkRemoved();
    if (object.tag_ != kUntagged) {
        std::string tag = std::move(object.tag_);
        // Set before TagChanged, which then takes the object out of the old tag's list and does
        // not add it to another.
        object.tag_ = kUntagged;
        TagChanged(object, tag);
    }
    // Frees the object; nothing may use it after this line.
    objects_.erase(&object);
}

void Engine::DetachFromParentOrScene(SceneObject& object) {
    Transform& t = *object.transform_;
    if (t.parent_) {
        std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
    } else if (object.scene_) {
        std::erase(object.scene_->roots_, &object);
    }
    object.scene_ = nullptr;
}

void Engine::ForgetBehaviour(Behaviour& b) {
    if (b.dispatchIndex_ < behaviours_.size() && behaviours_[b.dispatchIndex_] == &b) {
        // The slot is emptied, not erased, because a running pass may be walking the list and the
        // other behaviours' indices must still hold.
        behaviours_[b.dispatchIndex_] = nullptr;
        hookTargets_[b.dispatchIndex_] = &inert_;
        // An index past the list's end refers to arrivals_: with 10 in the list, index 12 is
        // arrival 2. The subtraction wraps for smaller indices, so the range check has to come
        // before the result is used.
        behavioursDirty_ = true;
    } else if (size_t arrival = b.dispatchIndex_ - behaviours_.size();
               b.dispatchIndex_ >= behaviours_.size() && arrival < arrivals_.size() && arrivals_[arrival] == &b) {
        arrivals_[arrival] = nullptr;
    }
}

void Engine::CompactBehaviours() {
    // Not under a pass that walks the list: it compacts at the end of the frame.
    if (!behavioursDirty_ || dispatchDepth_ > 0) return;
    behavioursDirty_ = false;
    std::erase(behaviours_, nullptr);
    // Erasing the gaps shifts the later behaviours, so every index and hook target is written
    // again to match.
    hookTargets_.resize(behaviours_.size());
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        b->dispatchIndex_ = i;
        hookTargets_[i] = HookTarget(b, b->runnable_);
    }
    std::erase_if(pendingStart_, [](const Ref<Behaviour>& b) { return !b; });
}

void Engine::KeepAcrossLoads(SceneObject& object) {
    SceneObject* root = &object;
    while (root->Parent()) root = root->Parent();
    // The root is moved, so the whole tree survives the load even when a child was passed in.
    MoveToScene(*root, *PersistentScene());
}

// Made on first use. RequestUnload refuses it and Single loads pass over it; only DestroyAllScenes
// takes it down.
Scene* Engine::PersistentScene() {
    if (!persistentScene_) {
        auto scene = std::make_unique<Scene>();
        scene->name_ = "DontDestroyOnLoad";
        scene->loaded_ = true;
        scene->persistent_ = true;
        persistentScene_ = scene.get();
        scenes_.push_back(std::move(scene));
    }
    return persistentScene_;
}

void Engine::MoveToScene(SceneObject& object, Scene& scene) {
    if (object.Parent()) object.GetTransform().SetParent(nullptr, true);
    if (object.scene_ == &scene) return;
    if (object.scene_) std::erase(object.scene_->roots_, &object);
    object.scene_ = &scene;
    scene.roots_.push_back(&object);
}

const std::vector<SceneObject*>* Engine::Tagged(const std::string& tag) const {
    // Null tells the caller that this tag is not indexed, which is different from an empty list,
    // where no object wears the tag.
    if (tag == kUntagged) return nullptr;
    static const std::vector<SceneObject*> none;
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? &none : &it->second;
}

// Expects object.tag_ to hold the new tag already. A list that runs empty is dropped from the
// index.
void Engine::TagChanged(SceneObject& object, const std::string& oldTag) {
    if (oldTag != kUntagged) {
        if (auto it = tagged_.find(oldTag); it != tagged_.end()) {
            std::erase(it->second, &object);
            if (it->second.empty()) tagged_.erase(it);
        }
    }
    if (object.tag_ != kUntagged) tagged_[object.tag_].push_back(&object);
}

bool Engine::IsFindable(const SceneObject& object) {
    if (!object.ActiveInHierarchy()) return false;
    const SceneObject* o = &object;
    for (;; o = o->Parent()) {
        // Removal of any ancestor rules the object out. The walk ends at the root, the only one
        // that knows its scene.
        if (o->IsPendingRemoval()) return false;
        if (!o->Parent()) break;
    }
    return o->scene_ && o->scene_->IsLoaded();
}

// By index rather than by iterator: a visitor may create objects, which appends to these lists.
static void VisitTree(SceneObject& o, const std::function<void(SceneObject&)>& visit) {
    // A marked object hides its whole subtree.
    if (o.IsPendingRemoval()) return;
    visit(o);
    const std::vector<Transform*>& children = o.GetTransform().Children();
    for (size_t i = 0; i < children.size(); ++i) VisitTree(children[i]->Owner(), visit);
}

void Engine::ForEachLoadedObject(const std::function<void(SceneObject&)>& visit) const {
    for (size_t s = 0; s < scenes_.size(); ++s) {
        Scene& scene = *scenes_[s];
        if (!scene.IsLoaded()) continue;
        for (size_t i = 0; i < scene.roots_.size(); ++i) VisitTree(*scene.roots_[i], visit);
    }
}

// ---- scenes ----

void Engine::RegisterScene(const std::string& name, SceneBuilder builder, int buildIndex) {
    // Registering a name again replaces its builder and index.
    sceneRegistry_[name] = {std::move(builder), buildIndex};
}

bool Engine::IsSceneRegistered(const std::string& name) const { return sceneRegistry_.count(name) > 0; }

std::vector<std::string> Engine::RegisteredSceneNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : sceneRegistry_) names.push_back(name);
    return names;
}

bool Engine::RequestLoad(const std::string& name, LoadSceneMode mode) {
    if (!IsSceneRegistered(name)) {
        Log::Error("Scene '" + name + "' couldn't be loaded: no scene of that name is registered");
        return false;
    }
    // Stamped with the frame: a request made in frame 7 is built at the start of frame 8, so the
    // objects that asked for it finish their frame.
    pendingLoads_.push_back({name, mode, clock_.frame});
    return true;
}

bool Engine::RequestLoad(int buildIndex, LoadSceneMode mode) {
    for (const auto& [name, entry] : sceneRegistry_) {
        // A negative index never matches, even when a scene was registered with one.
        if (entry.buildIndex == buildIndex && buildIndex >= 0) return RequestLoad(name, mode);
    }
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: no such scene");
    return false;
}

bool Engine::RequestUnload(Scene* scene) {
    if (!scene || !scene->IsLoaded() || scene->persistent_) return false;
    scene->unloading_ = true;
    pendingUnloads_.push_back(scene);
    // The active role passes on immediately, or to no scene if none qualifies, while the objects
    // stay until ProcessUnloads.
    if (activeScene_ == scene) {
        activeScene_ = nullptr;
        for (auto& s : scenes_) {
            if (s->IsLoaded() && !s->persistent_) {
                activeScene_ = s.get();
                break;
            }
        }
    }
    return true;
}

Scene* Engine::FindLoadedScene(const std::string& name) const {
    for (const auto& s : scenes_) {
        if (s->IsLoaded() && s->name_ == name) return s.get();
    }
    return nullptr;
}

bool Engine::SetActiveScene(Scene* scene) {
    if (!scene || !scene->IsLoaded()) return false;
    activeScene_ = scene;
    return true;
}

std::vector<Scene*> Engine::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) {
        if (s->IsLoaded() && !s->persistent_) out.push_back(s.get());
    }
    return out;
}

int Engine::SubscribeSceneLoaded(Scenes::LoadedListener listener) {
    int id = nextListenerId_++;
    loadedListeners_.emplace_back(id, std::move(listener));
    return id;
}

void Engine::UnsubscribeSceneLoaded(int id) {
    std::erase_if(loadedListeners_, [id](const auto& p) { return p.first == id; });
}

void Engine::ApplyPendingLoads() {
    if (pendingLoads_.empty()) return;
    std::vector<PendingLoad> due, later;
    for (auto& p : pendingLoads_) (p.requestFrame < clock_.frame ? due : later).push_back(p);
    // Requests made by the builders and hooks below are added to this list and wait for a later
    // frame.
    pendingLoads_.swap(later);
    for (auto& p : due) BuildScene(p.name, p.mode);
}

Scene* Engine::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    if (!IsSceneRegistered(name)) {
        Log::Error("Scene '" + name + "' couldn't be loaded: no scene of that name is registered");
        return nullptr;
    }
    return BuildScene(name, mode);
}

Scene* Engine::BuildScene(const std::string& name, LoadSceneMode mode) {
    auto it = sceneRegistry_.find(name);
    if (it == sceneRegistry_.end()) return nullptr;
    if (mode == LoadSceneMode::Single) {
        for (auto& s : scenes_) {
            if (!s->persistent_ && !s->unloading_) {
                s->unloading_ = true;
                pendingUnloads_.push_back(s.get());
            }
        }
        activeScene_ = nullptr;
        // A Single load clears the old scenes within this call, so their removal hooks finish
        // before the first new object exists.
        ProcessUnloads();
        ProcessRemovals();
        clock_.sinceLevelLoad = 0;
    }
    auto owned = std::make_unique<Scene>();
    Scene* scene = owned.get();
    scene->name_ = name;
    scene->buildIndex_ = it->second.buildIndex;
    scenes_.push_back(std::move(owned));
    SceneBuilder builder = it->second.builder;  // the builder may register scenes

    // Builds can nest, so the outer scene is remembered and put back below.
    Scene* previousConstruction = constructionScene_;
    constructionScene_ = scene;
    BeginConstruction();
    try {
        builder(*scene);
    } catch (const std::exception& e) {
        Log::Error("Scene '" + name + "' failed to build: " + e.what());
    }
    // Marked loaded and made active before waking, so creation hooks already find the scene in
    // place.
    scene->loaded_ = true;
    if (!activeScene_ || mode == LoadSceneMode::Single) activeScene_ = scene;
    // Does the work of EndConstruction by hand, which would clear constructionScene_ instead of
    // restoring it. Inside an outer build the batch stays empty and the nursery waits for that
    // build to end.
    constructionDepth_ -= 1;
    std::vector<Component*> batch;
    if (constructionDepth_ == 0) {
        batch.swap(nursery_);
    }
    constructionScene_ = previousConstruction;
    Awaken(batch);
    // A copy, so a listener may subscribe or unsubscribe while being called.
    for (auto& [id, listener] : std::vector<std::pair<int, Scenes::LoadedListener>>(loadedListeners_)) {
        listener(*scene, mode);
    }
    return scene;
}

void Engine::ProcessUnloads() {
    if (pendingUnloads_.empty()) return;
    std::vector<Scene*> unloads;
    unloads.swap(pendingUnloads_);
    for (Scene* scene : unloads) {
        for (SceneObject* root : std::vector<SceneObject*>(scene->roots_)) {
            // An earlier root's removal hook may have destroyed this one, though the copied list
            // still names it.
            Ref<SceneObject> r(root);
            if (r) {
                RequestRemoval(*root);
                RemoveNow(*root);
            }
        }
        // Drains the requests made by the removal hooks before the scene itself is freed.
        ProcessRemovals();
        std::erase_if(scenes_, [scene](const auto& s) { return s.get() == scene; });
        if (activeScene_ == scene) activeScene_ = nullptr;
    }
    behavioursDirty_ = true;
    CompactBehaviours();
}

void Engine::DestroyAllScenes() {
    // Takes the persistent scene as well, unlike a Single load.
    for (auto& s : scenes_) {
        if (!s->unloading_) {
            s->unloading_ = true;
            pendingUnloads_.push_back(s.get());
        }
    }
    activeScene_ = nullptr;
    ProcessUnloads();
    ProcessRemovals();
    persistentScene_ = nullptr;
    scenes_.clear();
    tagged_.clear();
    objects_.clear();
}

// ---- delayed calls ----

void Engine::ScheduleInvoke(Behaviour& owner, const std::string& method, float delay) {
    if (!std::isfinite(delay)) {
        Log::Warning("Invoke of '" + method + "' ignored: the delay is not a number");
        return;
    }
    // A negative delay counts as zero. The frame is stored because ProcessInvokes skips calls made
    // in the current frame, so a zero delay runs in the next frame at the earliest.
    invokes_.push_back({Ref<Behaviour>(&owner), method, clock_.gameTime + std::max(0.0f, delay), clock_.frame});
}

void Engine::CancelInvokes(Behaviour& owner, const std::string* method) {
    std::erase_if(invokes_, [&](const InvokeEntry& e) {
        // A null method cancels all of the owner's calls.
        return e.owner.Get() == &owner && (!method || e.method == *method);
    });
}

bool Engine::HasInvoke(const Behaviour& owner, const std::string& method) const {
    for (const auto& e : invokes_) {
        if (e.owner.Get() == &owner && e.method == method) return true;
    }
    return false;
}

void Engine::ProcessInvokes() {
    if (invokes_.empty()) return;
    // Most frames nothing is due: the list is only looked at, not copied.
    if (std::none_of(invokes_.begin(), invokes_.end(), [this](const InvokeEntry& e) {
            return e.owner && e.frame < clock_.frame && clock_.gameTime + 1e-9 >= e.due;
        })) {
        return;
    }
    std::vector<InvokeEntry> due, keep;
    for (auto& e : invokes_) {
        // Calls whose owner is gone are dropped here.
        if (!e.owner) continue;
        bool ready = e.frame < clock_.frame && clock_.gameTime + 1e-9 >= e.due;
        (ready ? due : keep).push_back(e);
    }
    // Swapped before any call runs, so a method that schedules itself again lands in the live
    // list.
    invokes_.swap(keep);
    for (auto& e : due) {
        Behaviour* b = e.owner.Get();
        if (!b || b->IsPendingRemoval()) continue;
        bool found = false;
        // Searches a copy, because the called method may change its owner's list. The first entry
        // of that name is the one called.
        for (auto& [name, fn] : std::vector<std::pair<std::string, std::function<void()>>>(b->methods_)) {
            if (name == e.method) {
                found = true;
                Guard("Invoke", *b, fn);
                break;
            }
        }
        if (!found) Log::Error("Trying to Invoke method " + b->Owner().Name() + "." + e.method + " couldn't be called.");
    }
}

// ---- contacts ----

// Contact hooks go to the behaviours present when the contact is delivered; one that removes
// its object stops the rest from hearing about it.
template <class Hook>
static void DispatchToBehaviours(SceneObject& target, const char* name, Hook hook) {
    Engine::ForEachComponentAsItStands(target, [&](Component& c) {
        auto* b = AsBehaviour(&c);
        // Checked for each behaviour right before its call, since an earlier hook in the same
        // delivery may have disabled or removed it.
        if (b && b->IsAlive() && b->HasStarted() && b->IsActiveAndEnabled()) Engine::Guard(name, *b, [&] { hook(*b); });
    });
}

void Engine::DispatchTrigger(SceneObject& target, Collider& other, bool enter) {
    if (enter) {
        DispatchToBehaviours(target, "OnTriggerContact", [&](Behaviour& b) { b.OnTriggerContact(other); });
    } else {
        DispatchToBehaviours(target, "OnTriggerExit", [&](Behaviour& b) { b.OnTriggerExit(other); });
    }
}

void Engine::DispatchCollision(SceneObject& target, Collision& collision, bool enter) {
    if (enter) {
        DispatchToBehaviours(target, "OnCollisionContact", [&](Behaviour& b) { b.OnCollisionContact(collision); });
    } else {
        DispatchToBehaviours(target, "OnCollisionExit", [&](Behaviour& b) { b.OnCollisionExit(collision); });
    }
}
