/*
 * Drives the frame loop and keeps the lists that decide which behaviour is called, and when. A new
 * component is registered, then awakened at once or, under construction, together with its batch;
 * behaviours also queue for OnStart and receive frame hooks once started. Each behaviour stores
 * its own positions in behaviours_ and hookTargets_, so neither list may shift while a pass walks
 * it: newcomers wait in arrivals_, and removed ones are only overwritten. The frame ends with the
 * removals and then the compaction that closes the gaps and renumbers the rest.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/storage/stored_settings_access.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace {
// The newest engine. Each engine keeps the one it displaced in previous_, so they nest like a
// stack and must be destroyed in reverse order of creation.
Engine* g_current = nullptr;
}

Engine::Engine(EngineSettings settings)
    : settings_(settings), screenWidth_(settings.screenWidth), screenHeight_(settings.screenHeight) {
    previous_ = g_current;
    g_current = this;
    Random::Seed(settings.seed);
}

Engine::~Engine() {
    // Objects go while the systems still stand and this engine is still current, since removing
    // one calls its hooks and tells every system.
    scenes_.DestroyAll();
    objects_.Clear();
    // The run's end: what it stored reaches the disk itself.
    stored_settings::Sync();
    scheduler_.Clear();
    // The walking list and the slots hold bare pointers into systems_, so they are emptied before
    // the owners go.
    systemsInOrder_.clear();
    systemSlots_.clear();
    systems_.clear();
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) {
        // A platform call with no engine running is a programming error in a test or tool; an
        // engine made up on the spot would hide it and keep state past the caller's end.
        std::fputs("Engine::Current(): no engine is running\n", stderr);
        std::abort();
    }
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::ReportHookFailure(const char* hook, Behaviour& b, const char* what) {
    Log::Error(std::string(hook) + " of '" + b.Owner().Name() + "' failed: " + what);
}

// Infinity counts as no inset too: {-3, 44, NaN, 0} becomes {0, 44, 0, 0}.
void Engine::SetScreenInsets(EdgeInsets insets) {
    auto usable = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
    screenInsets_ = {usable(insets.left), usable(insets.top), usable(insets.right), usable(insets.bottom)};
}

void Engine::SetPageReport(PageReport report) {
    // Merged before the assignment below, which would otherwise wipe a flag that TakeFilesPutAside
    // has not yet collected.
    report.filesPutAside = report.filesPutAside || pageReport_.filesPutAside;
    pageReport_ = report;
}

int Engine::ScreenWidth() const { return presenter_ ? presenter_->ScreenWidth() : screenWidth_; }
int Engine::ScreenHeight() const { return presenter_ ? presenter_->ScreenHeight() : screenHeight_; }

void Engine::SetPixelsPerPoint(float pixels) { pixelsPerPoint_ = std::isfinite(pixels) && pixels > 0.0f ? pixels : 1.0f; }

float Engine::PixelsPerPoint() const {
    const float pixels = presenter_ ? presenter_->PixelsPerPoint() : pixelsPerPoint_;
    // Checked again here because a presenter's value never went through SetPixelsPerPoint.
    return std::isfinite(pixels) && pixels > 0.0f ? pixels : 1.0f;
}

void Engine::RemoveInputSource(InputSource* source) { std::erase(inputSources_, source); }

// The counter is shared by all engines of the process, so a kind has the same slot number in each,
// while the pointers in systemSlots_ are per engine. The third kind asked for gets slot 2.
size_t Engine::NextSystemSlot() {
    static size_t next = 0;
    return next++;
}

void Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
    systems_.push_back(std::move(system));
    // Stable, so systems of equal Order run in the order they were added. A walk under way is not
    // disturbed, as ForEachSystem goes over a copy.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    systemsInOrder_.clear();
    for (const auto& s : systems_) systemsInOrder_.push_back(s.get());
}

// ---- the main loop ----

void Engine::RunFrame(double rawDelta) {
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
    // with negative times.
    if (!(rawDelta >= 0.0)) rawDelta = 0.0;
    Clock& c = clock_;
    c.frame += 1;
    c.unscaledDelta = static_cast<float>(std::min(rawDelta, static_cast<double>(Time::kMaxFrameDelta)));
    // Worked out once a frame: a hook that changes timeScale alters delta from the next frame on.
    c.delta = c.unscaledDelta * c.timeScale;
    c.gameTime += c.delta;
    c.unscaledTime += c.unscaledDelta;
    c.sinceLevelLoad += c.delta;

    // 1. Scene loads requested on earlier frames.
    scenes_.ApplyPendingLoads(c.frame);

    // 2. Input.
    input_.BeginFrame();
    if (inputRecorder_) inputRecorder_->FrameBegins(c.frame, c.unscaledDelta, ScreenWidth(), ScreenHeight());
    ForEachAsItStands(inputSources_, [this, &c](InputSource& source) {
        eventScratch_.clear();
        source.Poll(c.frame, eventScratch_);
        for (const InputEvent& e : eventScratch_) {
            input_.Apply(e);
            if (inputRecorder_) inputRecorder_->EventApplied(c.frame, e);
        }
    });
    // The shortcut has to pass Application::CanQuit, a direct quit request does not. The frame
    // under way still runs to its end; RunFrames and RunSeconds stop before the next.
    if (input_.quitRequested || (input_.quitShortcut && Application::CanQuit())) quitRequested_ = true;
    ForEachSystem([](EngineSystem& s) { s.AfterInput(); });

    // 3. First frame of behaviours that became active.
    StartPending();

    // 4. Physics steps.
    RunPhysicsSteps();

    // 5. Frame hooks.
    DispatchFrameHooks();

    // 6. Routines, delayed calls, tweens.
    scheduler_.ResumeFrame(c.frame, c.gameTime, c.unscaledTime);
    delayedCalls_.ResumeFrame(c.frame, c.gameTime);
    ForEachSystem([&c](EngineSystem& s) { s.LateFrame(c.delta, c.unscaledDelta); });

    // 7. Render, then the GUI pass.
    ForEachSystem([](EngineSystem& s) { s.BeforeRender(); });
    if (presenter_) presenter_->RenderFrame();
    // Runs with or without a presenter; with one, it falls between drawing and presenting, so the
    // GUI belongs to the same picture.
    DispatchToRunnable("OnGui", Behaviour::kGuiPass, [](Behaviour& b) { b.OnGui(); });
    if (presenter_) presenter_->PresentFrame();

    // 8. Removals, timed removals that are due, scene unloads.
    removals_.PromoteDue(c.gameTime);
    ProcessRemovals();
    scenes_.ProcessUnloads();
    CompactBehaviours();
}

void Engine::DispatchFrameHooks() {
    DispatchToRunnable("OnFrame", Behaviour::kFramePass, [](Behaviour& b) { b.OnFrame(); });
}

void Engine::EndDispatch() {
    // Passes can nest when a hook starts another; only the end of the outermost may let the lists
    // grow.
    if (--dispatchDepth_ > 0) return;
    // Behaviours made during the pass join the list now, in the order they were made.
    for (Behaviour* b : arrivals_) {
        if (!b) continue;
        // Numbered afresh, since a removed arrival lets later ones move up. With 10 listed and
        // three arrivals, the first of them removed, the others held 11 and 12 while waiting and
        // now get 10 and 11.
        b->dispatchIndex_ = behaviours_.size();
        behaviours_.push_back(b);
        JoinPasses(*b);
    }
    arrivals_.clear();
}

// A set bit in emptyHooks_ means the default hook of that pass has run, so the behaviour is left
// out of it. Otherwise passIndex_ records its entry, which SetRunnable and ForgetBehaviour later
// rewrite in place. Callers must add behaviours in creation order, as each goes to the end.
void Engine::JoinPasses(Behaviour& b) {
    for (unsigned pass = 0; pass < Behaviour::kPassCount; ++pass) {
        if (b.emptyHooks_ & (1u << pass)) {
            b.passIndex_[pass] = kNotDispatched;
        } else {
            b.passIndex_[pass] = hookTargets_[pass].size();
            hookTargets_[pass].push_back(HookTarget(&b, b.runnable_));
        }
    }
}

void Engine::RunFrames(int count, double rawDelta) {
    for (int i = 0; i < count && !quitRequested_; ++i) RunFrame(rawDelta);
}

void Engine::RunSeconds(double seconds, double rawDelta) {
    double elapsed = 0;
    // The small allowance absorbs rounding: sixty additions of 1/60 may end a hair under 1, and
    // would otherwise cost a 61st frame. rawDelta must be above zero, or only a quit ends the
    // loop.
    while (elapsed + 1e-9 < seconds && !quitRequested_) {
        RunFrame(rawDelta);
        elapsed += rawDelta;
    }
}

void Engine::StartPending() {
    // Inactive behaviours (switched-off car parts) wait here for long; walk them only when
    // something may have changed.
    if (pendingStart_.empty() || !startCandidates_) return;
    // Cleared before the walk, so that an OnStart that creates or activates a behaviour can set it
    // again for the next frame.
    startCandidates_ = false;
    // Behaviours created by an OnStart start on the next frame.
    size_t count = pendingStart_.size();
    std::vector<Ref<Behaviour>> waiting;
    // Walked by index because an OnStart may append to pendingStart_ and move its storage.
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = pendingStart_[i].Get();
        if (!b || b->started_ || b->IsPendingRemoval()) continue;
        if (!b->hooksActive_) {
            waiting.push_back(pendingStart_[i]);
            continue;
        }
        // Set before the hook, so an OnStart that throws is not tried again, and the behaviour can
        // already take part in this frame's physics and frame passes.
        b->started_ = true;
        b->UpdateRunnable();
        Guard("OnStart", *b, [b] { b->OnStart(); });
    }
    // Newcomers go behind those still waiting, which keeps the list in creation order.
    for (size_t i = count; i < pendingStart_.size(); ++i) waiting.push_back(pendingStart_[i]);
    pendingStart_.swap(waiting);
}

void Engine::RunPhysicsSteps() {
    Clock& c = clock_;
    // While paused nothing accumulates, and the fraction of a step left from before is kept.
    if (c.timeScale <= 0.0f) return;
    c.accumulator += c.delta;
    const double step = Time::kPhysicsStep;
    // A frame may run no step or several: were the step 0.02, an accumulator of 0.05 would give
    // two and leave 0.01 for the next frame. The tolerance lets a sum that rounding left just
    // short count as a full step. Steps already due still run if a hook sets timeScale to 0.
    while (c.accumulator >= step - 1e-7) {
        c.accumulator -= step;
        c.physicsStep += 1;
        c.inPhysicsStep = true;
        ForEachSystem([](EngineSystem& s) { s.BeforePhysicsStep(); });
        // Hooks and routines come before the systems' own step, so what they change is there for
        // the same step.
        DispatchToRunnable("OnPhysicsStep", Behaviour::kPhysicsPass, [](Behaviour& b) { b.OnPhysicsStep(); });
        scheduler_.ResumePhysicsStep(c.physicsStep);
        ForEachSystem([](EngineSystem& s) { s.PhysicsStep(Time::kPhysicsStep); });
        c.inPhysicsStep = false;
    }
    // The tolerance above can leave the accumulator slightly below zero.
    if (c.accumulator < 0) c.accumulator = 0;
}

// ---- objects ----

SceneObject* Engine::CreateObject(const std::string& name, std::unique_ptr<Transform> transform, Transform* parent) {
    SceneObject* object = &objects_.Adopt(std::unique_ptr<SceneObject>(new SceneObject(name, std::move(transform))));
    if (parent) {
        object->transform_->parent_ = parent;
        parent->children_.push_back(object->transform_);
        object->activeInHierarchy_ = parent->Owner().ActiveInHierarchy();
        // RemoveNow takes the children with their parent, so a child born under a parent on its
        // way out is marked as well.
        if (parent->Owner().IsPendingRemoval()) object->pendingRemoval_ = true;
    } else {
        Scene* scene = constructionScene_ ? constructionScene_ : &scenes_.ActiveOrDefault();
        object->scene_ = scene;
        scene->roots_.push_back(object);
    }
    // Comes after the linking above: outside construction this awakens the transform at once, and
    // Awaken reads whether the object is active in the hierarchy.
    RegisterComponent(*object->transform_);
    if (object->transform_->IsRect()) static_cast<RectTransform*>(object->transform_)->MarkLayoutDirty();
    return object;
}

void Engine::RegisterComponent(Component& component) {
    component.creationOrder_ = nextCreationOrder_++;
    if (auto* b = AsBehaviour(&component)) {
        if (!b->frameHooks_) {
            // This index lies beyond any list, so the bounds checks in SetRunnable and
            // ForgetBehaviour pass such a behaviour by. It still queues for OnStart below.
            b->dispatchIndex_ = kNotDispatched;
        } else if (dispatchDepth_ > 0) {
            // Not started, so not called in this pass; the list must not move under it.
            b->dispatchIndex_ = behaviours_.size() + arrivals_.size();
            arrivals_.push_back(b);
        } else {
            b->dispatchIndex_ = behaviours_.size();
            behaviours_.push_back(b);
            JoinPasses(*b);
        }
        // Held by Ref, as the behaviour may be gone before its turn to start.
        pendingStart_.push_back(Ref<Behaviour>(b));
        startCandidates_ = true;
    }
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
    // Hooks called here may remove components of the same batch, so each Ref is looked up again in
    // both walks. created_ is set before the call, so a nested Awaken cannot create the same
    // component twice.
    for (auto& ref : refs) {
        Component* c = ref.Get();
        if (!c || c->created_) continue;
        c->created_ = true;
        c->EngineCreated();
    }
    for (auto& ref : refs) {
        Component* c = ref.Get();
        if (!c || c->pendingRemoval_) continue;
        if (c->Owner().ActiveInHierarchy()) c->EngineActivated(true);
    }
}

void Engine::BeginConstruction() { ++constructionDepth_; }

void Engine::EndConstruction() {
    if (--constructionDepth_ > 0) return;
    constructionScene_ = nullptr;
    std::vector<Component*> batch;
    // Taken out first, because hooks run by Awaken may open a construction of their own and fill
    // nursery_ again.
    batch.swap(nursery_);
    Awaken(batch);
}

SceneObject* Engine::InstantiateTemplate(const TemplateBuilder& builder, const std::string& name,
                                         const std::optional<std::pair<Vec3, Quat>>& placement, Transform* parent) {
    bool outermost = constructionDepth_ == 0;
    // Only the outermost build picks the scene, and only if none is set; templates built inside it
    // go to the same one.
    if (outermost && !constructionScene_) constructionScene_ = parent ? parent->Owner().GetScene() : scenes_.Active();
    BeginConstruction();
    SceneObject* root = CreateObject(name, std::make_unique<Transform>(), parent);
    try {
        builder(*root);
    } catch (const std::exception& e) {
        // What was built before the exception stays, and the construction is still closed below,
        // so the depth count remains balanced.
        Log::Error("Template '" + name + "' failed to build: " + e.what());
    }
    // Applied after the builder, overriding its placement, but before an outermost
    // EndConstruction, so OnCreate already finds the root in place.
    if (placement) {
        root->GetTransform().SetPosition(placement->first);
        root->GetTransform().SetRotation(placement->second);
    }
    EndConstruction();
    return root;
}

void Engine::ObjectActivationChanged(SceneObject& object) {
    bool active = object.activeInHierarchy_;
    // Components not yet created are skipped, as Awaken activates them later if the object is
    // active then.
    ForEachComponentAsItStands(object, [active](Component& c) {
        if (c.created_ && !c.pendingRemoval_) c.EngineActivated(active);
    });
}

void Engine::ProcessRemovals() {
    removals_.Drain([this](Component& c) { RemoveComponentNow(c); }, [this](SceneObject& o) { RemoveNow(o); });
}

void Engine::RemoveComponentNow(Component& component) {
    if (auto* b = AsBehaviour(&component)) {
        // A behaviour that was never created gets no removal hook either.
        if (b->created_) b->EngineRemoved();
        ForgetBehaviour(*b);
    }
    // Systems are told while the component is still whole and in its owner's list; erasing it
    // there comes last, and it must not be used afterwards.
    ForEachSystem([&component](EngineSystem& s) { s.ComponentRemoved(component); });
    component.MarkRemoved();
    auto& list = component.owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &component) {
            list.erase(it);
            break;
        }
    }
}

// Children are walked over a copy, since each removal erases its entry from children_. A hook run
// meanwhile may remove this object too; self is then null and the rest is skipped.
void Engine::RemoveNow(SceneObject& object) {
    Ref<SceneObject> self(&object);
    // Children first.
    for (Transform* child : std::vector<Transform*>(object.transform_->children_)) {
        if (child->Owner().IsAlive()) RemoveNow(child->Owner());
    }
    if (!self) return;
    ForEachComponentAsItStands(object, [this](Component& c) {
        if (auto* b = AsBehaviour(&c)) {
            if (b->created_) b->EngineRemoved();
            ForgetBehaviour(*b);
        }
        ForEachSystem([&c](EngineSystem& s) { s.ComponentRemoved(c); });
    });
    // Systems hear of the object while it still has its parent or scene; only then is it unlinked,
    // marked and destroyed.
    ForEachSystem([&object](EngineSystem& s) { s.ObjectRemoved(object); });
    DetachFromParentOrScene(object);
    for (auto& c : object.components_) c->MarkRemoved();
    object.MarkRemoved();
    objects_.Destroy(object);
}

void Engine::DetachFromParentOrScene(SceneObject& object) {
    Transform& t = *object.transform_;
    if (t.parent_) {
        std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
        t.MarkStale();
    } else if (object.scene_) {
        std::erase(object.scene_->roots_, &object);
    }
    object.scene_ = nullptr;
}

void Engine::ForgetBehaviour(Behaviour& b) {
    if (b.dispatchIndex_ < behaviours_.size() && behaviours_[b.dispatchIndex_] == &b) {
        behaviours_[b.dispatchIndex_] = nullptr;
        for (unsigned pass = 0; pass < Behaviour::kPassCount; ++pass) {
            // Overwritten, not erased, so a pass under way keeps its place and simply calls a
            // behaviour that does nothing.
            if (b.passIndex_[pass] != kNotDispatched) hookTargets_[pass][b.passIndex_[pass]] = &inert_;
        }
        behavioursDirty_ = true;
    } else if (size_t arrival = b.dispatchIndex_ - behaviours_.size();
               b.dispatchIndex_ >= behaviours_.size() && arrival < arrivals_.size() && arrivals_[arrival] == &b) {
        // An arrival's index counts on from behaviours_: with 10 listed, index 12 is arrivals_[2].
        // EndDispatch skips the null.
        arrivals_[arrival] = nullptr;
    }
}

void Engine::CompactBehaviours() {
    // Not under a pass that walks the list: it compacts at the end of the frame.
    if (!behavioursDirty_ || dispatchDepth_ > 0) return;
    behavioursDirty_ = false;
    std::erase(behaviours_, nullptr);
    // Rebuilt from nothing because positions shift: in {A, null, C}, C moves from 2 to 1.
    // Behaviours found to have an empty hook drop out of that pass here.
    for (auto& targets : hookTargets_) targets.clear();
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        b->dispatchIndex_ = i;
        JoinPasses(*b);
    }
    // Swept here as well, because StartPending may skip its walk for many frames and leave dead
    // entries behind.
    std::erase_if(pendingStart_, [](const Ref<Behaviour>& b) { return !b; });
}
