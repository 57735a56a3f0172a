/*
 * Gives game code a static way to the scenes of the current engine. Calls are handed on to its
 * scene loader, directly or through the engine, and no state is kept here, so each call needs a
 * current engine.
 */
#include "platform/scenes.h"

#include "engine/engine.h"

SceneObject* Scene::CreateObject(const std::string& name) {
    Engine& engine = Engine::Current();
    SceneObject* object = SceneObject::Create(name);
    // Create chooses the scene by itself, so the object is moved only if it landed in another one.
    if (object->GetScene() != this) engine.Loader().MoveToScene(*object, *this);
    return object;
}

void Scenes::Register(const std::string& name, SceneBuilder builder, int buildIndex) {
    Engine::Current().Loader().Register(name, std::move(builder), buildIndex);
}
bool Scenes::IsRegistered(const std::string& name) { return Engine::Current().Loader().IsRegistered(name); }
std::vector<std::string> Scenes::RegisteredNames() { return Engine::Current().Loader().RegisteredNames(); }
bool Scenes::Load(const std::string& name, LoadSceneMode mode) { return Engine::Current().RequestLoad(name, mode); }
bool Scenes::Load(int buildIndex, LoadSceneMode mode) { return Engine::Current().RequestLoad(buildIndex, mode); }
bool Scenes::UnloadAsync(const std::string& name) {
    SceneLoader& scenes = Engine::Current().Loader();
    // An unknown name becomes a null scene, which RequestUnload answers with false.
    return scenes.RequestUnload(scenes.FindLoaded(name));
}
bool Scenes::UnloadAsync(Scene* scene) { return Engine::Current().Loader().RequestUnload(scene); }
Scene* Scenes::GetSceneByName(const std::string& name) { return Engine::Current().Loader().FindLoaded(name); }
bool Scenes::IsLoaded(const std::string& name) { return GetSceneByName(name) != nullptr; }
Scene* Scenes::ActiveScene() { return Engine::Current().ActiveScene(); }
bool Scenes::SetActiveScene(Scene* scene) { return Engine::Current().Loader().SetActive(scene); }
std::vector<Scene*> Scenes::LoadedScenes() { return Engine::Current().Loader().Loaded(); }
void Scenes::MoveObjectToScene(SceneObject* object, Scene* scene) {
    // A null argument or a scene that is not loaded is ignored without a message. Moving a child
    // detaches it from its parent.
    if (object && scene && scene->IsLoaded()) Engine::Current().Loader().MoveToScene(*object, *scene);
}
int Scenes::SubscribeLoaded(LoadedListener listener) { return Engine::Current().SubscribeSceneLoaded(std::move(listener)); }
void Scenes::UnsubscribeLoaded(int id) { Engine::Current().UnsubscribeSceneLoaded(id); }
