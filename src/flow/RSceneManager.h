// Loads the level scene to play next to the main scene, swaps it for the next level and loads
// it again for a restart. Levels 1 to 5 have fixed scenes; from 6 on the level chooser names one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene_object.h"

class LevelSystem;

class RSceneManager : public Behaviour {
public:
    // The fixed level scenes; the member's name is the scene's name.
    enum class Scenes : int32_t { Level1 = 0, Level2 = 1, Level3 = 2, Level4 = 3, Level5 = 4 };
    friend constexpr std::array<const char*, 5> EnumNames(Scenes) {
        return {"Level1", "Level2", "Level3", "Level4", "Level5"};
    }

    static RSceneManager* Instance() { return _instance.Get(); }
    // The next manager's first level load plays this level scene instead of the stored level's,
    // once: a level started by name. The stored level is not set to it.
    static void PlayFirst(std::string sceneName) { _firstLevel = std::move(sceneName); }

    // The level scene loaded last; none before the first.
    const std::optional<std::string>& LoadedLevel() const { return _loadedLevel; }
    const std::string& NextSceneName() const { return _nextSceneName; }
    int32_t LevelEnumIndex() const { return _levelEnumIndex; }

    // The level load; the caller starts it on this manager.
    Routine LoadAppropriateScene();
    void ReloadGame();
    void Load(const std::string& sceneName);
    void LoadNextUnloadPrevious(const std::string& sceneName);
    void UnLoad(const std::optional<std::string>& sceneName);
    void ReloadMainScene();
    void MoveObjectToCurrentScene(SceneObject* obj);

    // Scene wiring, before the manager's creation takes effect.
    bool DEBUG_ = false;
    bool LOAD_LEVEL_ = true;
    int32_t _debugLevel = 1;
    void SetRandomLevelSelector(LevelSystem* selector);

    // Whether a level load is waiting for its scene.
    bool IsLoading() const { return _loading; }

protected:
    void OnCreate() override;

private:
    static inline Ref<RSceneManager> _instance;
    static inline std::string _firstLevel;
    std::string ChooseScene(std::string& overlayText);

    Ref<LevelSystem> _randomLevelSelector;
    std::optional<std::string> _previousSceneName;
    std::optional<std::string> _loadedLevel;
    bool _reloading = false;
    std::string _nextSceneName;
    int32_t _levelEnumIndex = 0;
    bool _loading = false;
    bool _lastLoadFailed = false;
};
