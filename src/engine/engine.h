// The engine: runs the main loop one frame at a time over its systems and behaviours, and gives
// the platform API its state. What it keeps is in rooms of its own: the objects (ObjectStore),
// what is to be removed (RemovalQueue), the scenes (SceneLoader) and the calls by method name
// (DelayedCalls). One engine is current at a time (tests make one each); a platform call with
// none is a programming error and stops the program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/delayed_calls.h"
#include "engine/engine_system.h"
#include "engine/input_state.h"
#include "engine/object_store.h"
#include "engine/removal_queue.h"
#include "engine/routine_scheduler.h"
#include "engine/scene_loader.h"
#include "platform/notices.h"
#include "platform/scene_object.h"
#include "platform/scenes.h"
#include "platform/templates.h"

// What the backend does with a frame: draw it (or not) and report the screen size.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // Screen pixels per point: a CSS pixel in a page, a window point on the desktop (more than 1 on
    // a high-density display). What a finger's size and a readable text are measured in.
    virtual float PixelsPerPoint() const { return 1.0f; }
    virtual void RenderFrame() {}
    virtual void PresentFrame() {}   // after the GUI pass
    virtual bool IsHeadless() const { return true; }
    // Whether anything draws the frames. When nothing does, what only shows is not worked out:
    // the canvas's draw list, the poses of bones that nothing but a drawing reads, the flight of
    // particles and the wheel marks.
    virtual bool DrawsFrames() const { return true; }
};

struct EngineSettings {
    uint64_t seed = 0;
    int screenWidth = 540;
    int screenHeight = 960;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // ---- running ----
    // One pass of the main loop with a raw frame time in seconds (capped at 1/3 s).
    void RunFrame(double rawDelta);
    void RunFrames(int count, double rawDelta = 1.0 / 60.0);
    // Runs frames until this much simulated game-independent time has passed.
    void RunSeconds(double seconds, double rawDelta = 1.0 / 60.0);
    // Step 5 of the loop on its own: OnFrame of every running behaviour, in creation order.
    void DispatchFrameHooks();
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    // The developer's keys and the start menu's level picker; off for players.
    bool DebugControls() const { return debugControls_; }
    void SetDebugControls(bool on) { debugControls_ = on; }

    void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
    Presenter* GetPresenter() const { return presenter_; }
    void AddInputSource(InputSource* source) { inputSources_.push_back(source); }
    void RemoveInputSource(InputSource* source);
    // None to stop recording.
    void SetInputRecorder(InputRecorder* recorder) { inputRecorder_ = recorder; }
    void SetScreenSize(int width, int height) { screenWidth_ = width; screenHeight_ = height; }
    // The screen's edges the device keeps for itself (a notch, rounded corners, the home bar), in
    // pixels: the canvases lay out inside them. None in a desktop window; the page passes its own.
    struct EdgeInsets {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    // A value that is negative or not a number counts as no inset.
    void SetScreenInsets(EdgeInsets insets);
    EdgeInsets ScreenInsets() const { return screenInsets_; }
    // What the page knows of the player's data and of a newer build (see platform/notices.h). A
    // report replaces the last one, but files put aside stay to be told until they are taken.
    struct PageReport {
        ProgressKeeping keeping = ProgressKeeping::OnDisk;
        bool newBuildReady = false;
        bool filesPutAside = false;
    };
    void SetPageReport(PageReport report);
    const PageReport& GetPageReport() const { return pageReport_; }
    bool TakeFilesPutAside() { return std::exchange(pageReport_.filesPutAside, false); }
    // How often the player asked to restart into the newer build: the page restarts on the first.
    int NewBuildRequests() const { return newBuildRequests_; }
    void CountNewBuildRequest() { ++newBuildRequests_; }
    int ScreenWidth() const;
    int ScreenHeight() const;
    // Without a presenter (a test's screen), what was set here; a value that is not a positive
    // number counts as 1.
    void SetPixelsPerPoint(float pixels);
    float PixelsPerPoint() const;

    // Subsystems are created on first use and live as long as the engine. Each kind asked for
    // keeps its slot, so the hot paths that reach a system every frame find it without a search.
    template <class T> T& System() {
        if (T* known = Slot<T>()) return *known;
        if (T* found = FindSystem<T>()) return *found;
        auto created = std::make_unique<T>();
        T& ref = *created;
        AddSystem(std::move(created));
        Remember<T>(&ref);
        return ref;
    }
    template <class T> T* FindSystem() const {
        if (T* known = Slot<T>()) return known;
        for (auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) {
                Remember<T>(t);
                return t;
            }
        }
        return nullptr;
    }
    void AddSystem(std::unique_ptr<EngineSystem> system);

    // ---- state read by the platform API ----
    struct Clock {
        double gameTime = 0, unscaledTime = 0, sinceLevelLoad = 0;
        float delta = 0, unscaledDelta = 0;
        float timeScale = 1;
        long long frame = 0;
        long long physicsStep = 0;
        bool inPhysicsStep = false;
        int targetFrameRate = -1;
        double accumulator = 0;
    };
    Clock& GetClock() { return clock_; }
    const InputState& GetInput() const { return input_; }
    RoutineScheduler& Scheduler() { return scheduler_; }

    // ---- objects ----
    SceneObject* CreateObject(const std::string& name, std::unique_ptr<Transform> transform, Transform* parent);
    void RegisterComponent(Component& component);
    void RequestRemoval(SceneObject& object) { removals_.Request(object); }
    void RequestRemoval(SceneObject& object, float delaySeconds) {
        removals_.RequestAfter(object, delaySeconds, clock_.gameTime);
    }
    void RequestRemoval(Component& component) { removals_.Request(component); }
    void KeepAcrossLoads(SceneObject& object) { scenes_.KeepAcrossLoads(object); }
    void ObjectActivationChanged(SceneObject& object);
    void ForEachLoadedObject(const std::function<void(SceneObject&)>& visit) const {
        scenes_.ForEachLoadedObject(visit);
    }
    ObjectStore& Objects() { return objects_; }
    // While a scene or template is being built its objects wait to be created together.
    void BeginConstruction();
    void EndConstruction();
    bool UnderConstruction() const { return constructionDepth_ > 0; }
    Scene* ConstructionScene() const { return constructionScene_; }
    // Without a placement the root keeps the local placement its builder gave it.
    SceneObject* InstantiateTemplate(const TemplateBuilder& builder, const std::string& name,
                                     const std::optional<std::pair<Vec3, Quat>>& placement, Transform* parent);

    // ---- scenes ----
    SceneLoader& Loader() { return scenes_; }
    bool RequestLoad(const std::string& name, LoadSceneMode mode) { return scenes_.RequestLoad(name, mode, clock_.frame); }
    bool RequestLoad(int buildIndex, LoadSceneMode mode) { return scenes_.RequestLoad(buildIndex, mode, clock_.frame); }
    Scene* ActiveScene() const { return scenes_.Active(); }
    int SubscribeSceneLoaded(Scenes::LoadedListener listener) { return scenes_.SubscribeLoaded(std::move(listener)); }
    void UnsubscribeSceneLoaded(int id) { scenes_.UnsubscribeLoaded(id); }
    // Builds a scene right now, outside the loop (tests and start-up).
    Scene* LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single) {
        return scenes_.LoadNow(name, mode);
    }

    // ---- delayed calls by method name ----
    void ScheduleInvoke(Behaviour& owner, const std::string& method, float delay) {
        delayedCalls_.Schedule(owner, method, delay, clock_.gameTime, clock_.frame);
    }
    DelayedCalls& Delayed() { return delayedCalls_; }

    // Calls `call` on each of the object's components as they stand when the walk begins, safe
    // while hooks add or remove some; copied to the stack, not the heap, for a usual object.
    template <class F> static void ForEachComponentAsItStands(const SceneObject& object, F&& call) {
        constexpr size_t kInline = 32;
        const auto& list = object.Components();
        const size_t count = list.size();
        if (count > kInline) {
            std::vector<Component*> many;
            for (const auto& c : list) many.push_back(c.get());
            for (Component* c : many) call(*c);
            return;
        }
        Component* now[kInline];
        for (size_t i = 0; i < count; ++i) now[i] = list[i].get();
        for (size_t i = 0; i < count; ++i) call(*now[i]);
    }
    // Runs a hook, turning an escaping exception into an error line.
    template <class F> static void Guard(const char* hook, Behaviour& b, F&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            ReportHookFailure(hook, b, e.what());
        } catch (...) {
            ReportHookFailure(hook, b, "unknown exception");
        }
    }
    static void ReportHookFailure(const char* hook, Behaviour& b, const char* what);

private:
    friend class Behaviour;
    friend class SceneLoader;  // builds scenes under construction and empties them through removal
    static size_t NextSystemSlot();
    template <class T> static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }
    template <class T> T* Slot() const {
        size_t slot = SystemSlot<T>();
        return slot < systemSlots_.size() ? static_cast<T*>(systemSlots_[slot]) : nullptr;
    }
    template <class T> void Remember(T* system) const {
        size_t slot = SystemSlot<T>();
        if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
        systemSlots_[slot] = system;
    }
    // Calls `call` on each element of `list` as it stands when the walk begins: a call may add or
    // remove elements, which then count from the next walk. Short lists are copied to the stack.
    template <class T, class F> static void ForEachAsItStands(const std::vector<T*>& list, F&& call) {
        constexpr size_t kInline = 32;
        const size_t count = list.size();
        if (count > kInline) {
            std::vector<T*> many(list);
            for (T* item : many) call(*item);
            return;
        }
        T* now[kInline];
        std::copy_n(list.begin(), count, now);
        for (size_t i = 0; i < count; ++i) call(*now[i]);
    }
    // The systems as they stand: a hook may create one (on first use) while they are walked.
    template <class F> void ForEachSystem(F&& call) { ForEachAsItStands(systemsInOrder_, call); }
    void StartPending();
    void RunPhysicsSteps();
    void ProcessRemovals();
    void RemoveNow(SceneObject& object);
    void RemoveComponentNow(Component& component);
    void DetachFromParentOrScene(SceneObject& object);
    void Awaken(std::vector<Component*>& created);
    void CompactBehaviours();
    void ForgetBehaviour(Behaviour& b);
    // A behaviour may start on the next pass: one was created or became active.
    void NoteStartCandidate() { startCandidates_ = true; }
    void SetRunnable(Behaviour& b, bool runnable) {
        if (b.dispatchIndex_ < behaviours_.size() && behaviours_[b.dispatchIndex_] == &b) {
            for (unsigned pass = 0; pass < Behaviour::kPassCount; ++pass) {
                if (b.passIndex_[pass] != kNotDispatched) hookTargets_[pass][b.passIndex_[pass]] = HookTarget(&b, runnable);
            }
        }
    }
    // Calls `hook` on every runnable behaviour of a pass in creation order. The list stays where it
    // is for the whole pass (behaviours made meanwhile wait in arrivals_, compaction waits for the
    // end of the frame), so the walk keeps its place in registers across the calls it makes. A
    // behaviour whose empty default ran in an earlier pass leaves the pass at the next compaction;
    // it is looked at before its call, since a hook may remove its own behaviour.
    template <class Hook> void DispatchToRunnable(const char* name, Behaviour::Pass pass, Hook&& hook) {
        ++dispatchDepth_;
        Behaviour* const* targets = hookTargets_[pass].data();
        const size_t count = hookTargets_[pass].size();
        unsigned empty = 0;
        for (size_t i = 0; i < count; ++i) {
            Behaviour* b = targets[i];
            empty |= b->emptyHooks_;
            Guard(name, *b, [&hook, b] { hook(*b); });
        }
        if (empty & (1u << pass)) behavioursDirty_ = true;
        EndDispatch();
    }
    // Puts a behaviour at the end of each pass whose hook it may have.
    void JoinPasses(Behaviour& b);
    void EndDispatch();

    EngineSettings settings_;
    Engine* previous_ = nullptr;
    Clock clock_;
    InputState input_;
    RoutineScheduler scheduler_;
    Presenter* presenter_ = nullptr;
    std::vector<InputSource*> inputSources_;
    InputRecorder* inputRecorder_ = nullptr;
    std::vector<InputEvent> eventScratch_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemsInOrder_;  // the same, unowned, for walking
    mutable std::vector<void*> systemSlots_;  // by SystemSlot<T>(): the T found for that kind
    int screenWidth_, screenHeight_;
    float pixelsPerPoint_ = 1.0f;
    EdgeInsets screenInsets_;
    PageReport pageReport_;
    int newBuildRequests_ = 0;
    bool quitRequested_ = false;
    bool debugControls_ = false;

    SceneLoader scenes_{*this};
    ObjectStore objects_;
    // Every behaviour that takes frame hooks, in creation order (null once it is gone), and beside
    // it what a pass calls in its place: itself while it receives hooks (started, active, not being
    // removed), else a behaviour whose hooks do nothing. A pass is then one load and one call a
    // behaviour with no test between them, which is what keeps it as cheap as a plain loop.
    static constexpr size_t kNotDispatched = SIZE_MAX;  // a behaviour that takes no frame hooks
    struct Inert final : Behaviour {
        void OnFrame() override {}
        void OnPhysicsStep() override {}
        void OnGui() override {}
    };
    Inert inert_;
    Behaviour* HookTarget(Behaviour* b, bool runnable) { return runnable ? b : &inert_; }
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> hookTargets_[Behaviour::kPassCount];  // per pass
    int dispatchDepth_ = 0;                  // passes over hookTargets_ under way
    std::vector<Behaviour*> arrivals_;       // made during a pass; none once it ends
    std::vector<Ref<Behaviour>> pendingStart_;  // creation order
    bool startCandidates_ = false;  // nothing changed since the last pass: the pass can be skipped
    bool behavioursDirty_ = false;
    RemovalQueue removals_;
    DelayedCalls delayedCalls_;
    unsigned long long nextCreationOrder_ = 1;

    int constructionDepth_ = 0;
    Scene* constructionScene_ = nullptr;
    std::vector<Component*> nursery_;
};
