// The scenes of one engine: the registry of scene builders, the loaded scenes and the active one,
// the scene of objects kept across loads, and the loads and unloads waiting for their point in
// the frame. Building a scene and emptying one go through the engine, which owns construction and
// removal.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene_object.h"
#include "platform/scenes.h"

class Engine;

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine) : engine_(engine) {}

    void Register(const std::string& name, SceneBuilder builder, int buildIndex);
    bool IsRegistered(const std::string& name) const;
    std::vector<std::string> RegisteredNames() const;
    // Loads on the next frame; false (and an error line) for a scene nobody registered.
    bool RequestLoad(const std::string& name, LoadSceneMode mode, long long frame);
    bool RequestLoad(int buildIndex, LoadSceneMode mode, long long frame);
    bool RequestUnload(Scene* scene);
    // Builds a scene right now, outside the loop (tests and start-up).
    Scene* LoadNow(const std::string& name, LoadSceneMode mode);
    // The loads asked for before `frame`.
    void ApplyPendingLoads(long long frame);
    void ProcessUnloads();
    // Every scene goes, the kept one too (the engine's end).
    void DestroyAll();

    Scene* FindLoaded(const std::string& name) const;
    Scene* Active() const { return active_; }
    bool SetActive(Scene* scene);
    // Where a root object made outside any construction goes: the active scene, or a default one.
    Scene& ActiveOrDefault();
    std::vector<Scene*> Loaded() const;
    void MoveToScene(SceneObject& object, Scene& scene);
    void KeepAcrossLoads(SceneObject& object);
    Scene* PersistentScene();
    void ForEachLoadedObject(const std::function<void(SceneObject&)>& visit) const;

    int SubscribeLoaded(Scenes::LoadedListener listener);
    void UnsubscribeLoaded(int id);

private:
    struct Entry { SceneBuilder builder; int buildIndex; };
    struct PendingLoad { std::string name; LoadSceneMode mode; long long requestFrame; };
    Scene* Build(const std::string& name, LoadSceneMode mode);

    Engine& engine_;
    std::map<std::string, Entry> registry_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    std::vector<PendingLoad> pendingLoads_;
    std::vector<Scene*> pendingUnloads_;
    std::vector<std::pair<int, Scenes::LoadedListener>> loadedListeners_;
    int nextListenerId_ = 1;
};
