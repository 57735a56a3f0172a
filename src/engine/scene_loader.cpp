/*
 * Holds the registered builders and the scenes built from them, and carries each scene from
 * request to removal. Load and unload requests only join queues; ApplyPendingLoads later builds
 * through Build, and ProcessUnloads empties scenes and frees them. `scenes_` owns every scene,
 * while `active_`, `persistent_` and the unload queue borrow pointers into it, so they must be
 * cleared when a scene goes.
 */
#include "engine/scene_loader.h"

#include "engine/engine.h"
#include "platform/log.h"

// Registering a name again replaces its entry; scenes already built keep the index they were built
// with.
void SceneLoader::Register(const std::string& name, SceneBuilder builder, int buildIndex) {
    registry_[name] = {std::move(builder), buildIndex};
}

bool SceneLoader::IsRegistered(const std::string& name) const { return registry_.count(name) > 0; }

std::vector<std::string> SceneLoader::RegisteredNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : registry_) names.push_back(name);
    return names;
}

bool SceneLoader::RequestLoad(const std::string& name, LoadSceneMode mode, long long frame) {
    if (!IsRegistered(name)) {
        Log::Error("Scene '" + name + "' couldn't be loaded: no scene of that name is registered");
        return false;
    }
    pendingLoads_.push_back({name, mode, frame});
    return true;
}

bool SceneLoader::RequestLoad(int buildIndex, LoadSceneMode mode, long long frame) {
    for (const auto& [name, entry] : registry_) {
        // A negative index never matches, so a scene registered with -1 can be loaded by name
        // only. If two scenes share an index, the first in name order wins.
        if (entry.buildIndex == buildIndex && buildIndex >= 0) return RequestLoad(name, mode, frame);
    }
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: no such scene");
    return false;
}

bool SceneLoader::RequestUnload(Scene* scene) {
    if (!scene || !scene->IsLoaded() || scene->persistent_) return false;
    scene->unloading_ = true;
    pendingUnloads_.push_back(scene);
    if (active_ == scene) {
        // The first other scene that qualifies takes over. If there is none, `active_` stays null
        // until a load or ActiveOrDefault fills it.
        active_ = nullptr;
        for (auto& s : scenes_) {
            if (s->IsLoaded() && !s->persistent_) {
                active_ = s.get();
                break;
            }
        }
    }
    return true;
}

Scene* SceneLoader::FindLoaded(const std::string& name) const {
    for (const auto& s : scenes_) {
        // When one name is loaded twice, the scene built earlier is found.
        if (s->IsLoaded() && s->name_ == name) return s.get();
    }
    return nullptr;
}

bool SceneLoader::SetActive(Scene* scene) {
    if (!scene || !scene->IsLoaded()) return false;
    active_ = scene;
    return true;
}

Scene& SceneLoader::ActiveOrDefault() {
    if (!active_) {
        // Objects made before any scene load live in a default scene.
        auto fresh = std::make_unique<Scene>();
        // This scene is not persistent, so a Single load unloads it like the others.
        fresh->name_ = "Default";
        fresh->loaded_ = true;
        active_ = fresh.get();
        scenes_.push_back(std::move(fresh));
    }
    return *active_;
}

std::vector<Scene*> SceneLoader::Loaded() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) {
        if (s->IsLoaded() && !s->persistent_) out.push_back(s.get());
    }
    return out;
}

void SceneLoader::MoveToScene(SceneObject& object, Scene& scene) {
    // `roots_` lists only objects without a parent, so a child is detached before it is listed in
    // its new scene.
    if (object.Parent()) object.GetTransform().SetParent(nullptr, true);
    if (object.scene_ == &scene) return;
    if (object.scene_) std::erase(object.scene_->roots_, &object);
    object.scene_ = &scene;
    scene.roots_.push_back(&object);
}

void SceneLoader::KeepAcrossLoads(SceneObject& object) {
    // A scene holds whole trees, so asking to keep a child keeps its root and everything beneath
    // it.
    SceneObject* root = &object;
    while (root->Parent()) root = root->Parent();
    MoveToScene(*root, *PersistentScene());
}

Scene* SceneLoader::PersistentScene() {
    if (!persistent_) {
        auto scene = std::make_unique<Scene>();
        scene->name_ = "KeptAcrossLoads";
        scene->loaded_ = true;
        scene->persistent_ = true;
        persistent_ = scene.get();
        scenes_.push_back(std::move(scene));
    }
    return persistent_;
}

// By index rather than by iterator: a visitor may create objects, which appends to these lists.
static void VisitTree(SceneObject& o, const std::function<void(SceneObject&)>& visit) {
    // An object being removed hides its whole subtree from the visitor, not just itself.
    if (o.IsPendingRemoval()) return;
    visit(o);
    const std::vector<Transform*>& children = o.GetTransform().Children();
    for (size_t i = 0; i < children.size(); ++i) VisitTree(children[i]->Owner(), visit);
}

void SceneLoader::ForEachLoadedObject(const std::function<void(SceneObject&)>& visit) const {
    // Sizes are read again on each turn, so roots added during the walk are visited too. The
    // reference to a scene survives growth of `scenes_`, which moves only the owning pointers.
    for (size_t s = 0; s < scenes_.size(); ++s) {
        Scene& scene = *scenes_[s];
        if (!scene.IsLoaded()) continue;
        for (size_t i = 0; i < scene.roots_.size(); ++i) VisitTree(*scene.roots_[i], visit);
    }
}

int SceneLoader::SubscribeLoaded(Scenes::LoadedListener listener) {
    // Ids count up from 1 and are not reused, so an old id cannot remove a newer listener.
    int id = nextListenerId_++;
    loadedListeners_.emplace_back(id, std::move(listener));
    return id;
}

void SceneLoader::UnsubscribeLoaded(int id) {
    std::erase_if(loadedListeners_, [id](const auto& p) { return p.first == id; });
}

void SceneLoader::ApplyPendingLoads(long long frame) {
    if (pendingLoads_.empty()) return;
    std::vector<PendingLoad> due, later;
    // A load requested in frame 10 is built in frame 11 at the earliest, since 10 < 10 fails.
    for (auto& p : pendingLoads_) (p.requestFrame < frame ? due : later).push_back(p);
    // The queue is replaced before anything is built, so loads requested by a builder or listener
    // join the new queue instead of changing the list being walked.
    pendingLoads_.swap(later);
    for (auto& p : due) Build(p.name, p.mode);
}

Scene* SceneLoader::LoadNow(const std::string& name, LoadSceneMode mode) {
    if (!IsRegistered(name)) {
        Log::Error("Scene '" + name + "' couldn't be loaded: no scene of that name is registered");
        return nullptr;
    }
    return Build(name, mode);
}

// A Single load empties the old scenes before the new one is made, so their objects are gone when
// the builder runs. Components are awakened only after the builder returns and the scene counts as
// loaded, and listeners are told last.
Scene* SceneLoader::Build(const std::string& name, LoadSceneMode mode) {
    auto it = registry_.find(name);
    if (it == registry_.end()) return nullptr;
    if (mode == LoadSceneMode::Single) {
        for (auto& s : scenes_) {
            if (!s->persistent_ && !s->unloading_) {
                s->unloading_ = true;
                pendingUnloads_.push_back(s.get());
            }
        }
        active_ = nullptr;
        ProcessUnloads();
        engine_.ProcessRemovals();
        engine_.GetClock().sinceLevelLoad = 0;
    }
    auto owned = std::make_unique<Scene>();
    Scene* scene = owned.get();
    scene->name_ = name;
    scene->buildIndex_ = it->second.buildIndex;
    scenes_.push_back(std::move(owned));
    // Copied so that a builder registering its own name again does not replace the function while
    // it runs.
    SceneBuilder builder = it->second.builder;  // the builder may register scenes

    Scene* previousConstruction = engine_.constructionScene_;
    engine_.constructionScene_ = scene;
    engine_.BeginConstruction();
    try {
        builder(*scene);
    } catch (const std::exception& e) {
        // A builder that throws still leaves its scene loaded, with whatever it had made so far.
        Log::Error("Scene '" + name + "' failed to build: " + e.what());
    }
    scene->loaded_ = true;
    if (!active_ || mode == LoadSceneMode::Single) active_ = scene;
    engine_.constructionDepth_ -= 1;
    std::vector<Component*> batch;
    // Only the outermost construction takes the waiting components. A build nested in another
    // leaves them for the outer one and awakens an empty batch.
    if (engine_.constructionDepth_ == 0) {
        batch.swap(engine_.nursery_);
    }
    engine_.constructionScene_ = previousConstruction;
    engine_.Awaken(batch);
    // The copy lets listeners subscribe or unsubscribe while being called; one removed during this
    // round is still called in it.
    for (auto& [id, listener] : std::vector<std::pair<int, Scenes::LoadedListener>>(loadedListeners_)) {
        listener(*scene, mode);
    }
    return scene;
}

void SceneLoader::ProcessUnloads() {
    if (pendingUnloads_.empty()) return;
    std::vector<Scene*> unloads;
    // Taking the queue first means that unloads requested by removal hooks wait for the next call.
    unloads.swap(pendingUnloads_);
    for (Scene* scene : unloads) {
        // Roots are copied because removal changes `roots_` during the loop.
        for (SceneObject* root : std::vector<SceneObject*>(scene->roots_)) {
            Ref<SceneObject> r(root);
            if (r) {
                engine_.RequestRemoval(*root);
                engine_.RemoveNow(*root);
            }
        }
        // Removals must finish before the scene is freed, since its objects point to it through
        // `scene_`.
        engine_.ProcessRemovals();
        std::erase_if(scenes_, [scene](const auto& s) { return s.get() == scene; });
        if (active_ == scene) active_ = nullptr;
    }
    engine_.behavioursDirty_ = true;
    engine_.CompactBehaviours();
}

void SceneLoader::DestroyAll() {
    for (auto& s : scenes_) {
        // A scene already marked is in the queue, and queuing it twice would use it after it was
        // freed.
        if (!s->unloading_) {
            s->unloading_ = true;
            pendingUnloads_.push_back(s.get());
        }
    }
    active_ = nullptr;
    ProcessUnloads();
    engine_.ProcessRemovals();
    // The kept scene was freed with the rest, so its pointer must not outlive it. Clearing
    // `scenes_` also drops any scene that removal hooks made meanwhile.
    persistent_ = nullptr;
    scenes_.clear();
}
