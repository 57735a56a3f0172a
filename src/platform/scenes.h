// Scenes built by registered builders and loaded by name or build index, single or additive.
// Loads are built at the start of a later frame; unloads finish at the end of the frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"

class SceneObject;
class Scene;

enum class LoadSceneMode { Single, Additive };

using SceneBuilder = std::function<void(Scene& scene)>;

class Scene : public Object {
public:
    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    bool IsLoaded() const { return loaded_ && !unloading_; }
    const std::vector<SceneObject*>& RootObjects() const { return roots_; }
    // A new root object in this scene.
    SceneObject* CreateObject(const std::string& name);

private:
    friend class Engine;
    friend class SceneLoader;
    friend class SceneObject;
    friend class Transform;
    std::string name_;
    int buildIndex_ = -1;
    bool loaded_ = false;
    bool unloading_ = false;
    bool persistent_ = false;  // the scene of objects kept across loads
    std::vector<SceneObject*> roots_;
};

class Scenes {
public:
    static void Register(const std::string& name, SceneBuilder builder, int buildIndex = -1);
    static bool IsRegistered(const std::string& name);
    static std::vector<std::string> RegisteredNames();

    // An unknown name or index logs an error and changes nothing.
    static bool Load(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool Load(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Starts the unload of the loaded scene of that name; false when none is loaded.
    static bool UnloadAsync(const std::string& name);
    static bool UnloadAsync(Scene* scene);

    // Loaded scenes only; a scene being unloaded is neither found nor loaded.
    static Scene* GetSceneByName(const std::string& name);
    static bool IsLoaded(const std::string& name);
    static Scene* ActiveScene();
    static bool SetActiveScene(Scene* scene);
    static std::vector<Scene*> LoadedScenes();
    static void MoveObjectToScene(SceneObject* object, Scene* scene);

    using LoadedListener = std::function<void(Scene&, LoadSceneMode)>;
    static int SubscribeLoaded(LoadedListener listener);
    static void UnsubscribeLoaded(int id);
};
