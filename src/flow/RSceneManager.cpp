/*
 * Starting, advancing and restarting a level all run through the LoadAppropriateScene routine. It
 * asks ChooseScene for a name, loads that scene additively and, when it replaces an earlier one,
 * waits for it while resetting the GameMonitor. ReloadGame sets _reloading first, which makes the
 * routine reuse _previousSceneName. _loading turns away requests made during the wait, and
 * _lastLoadFailed carries the result of the load helpers back to the routine.
 */
#include "flow/RSceneManager.h"

#include <utility>

#include "flow/GameMonitor.h"
#include "flow/LevelSystem.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "platform/stored_settings.h"
#include "publisher/QuenfallAnalyticsManager.h"
#include "storage/PlayerPrefsWrapper.h"
#include "toolkit/REnum.h"
#include "toolkit/ShowFPS.h"
#include "toolkit/SingletonRule.h"

namespace {
constexpr float kOverlaySeconds = 100.0f;
std::string StoredLevelText() { return std::to_string(PlayerPrefsWrapper::Level()); }
}  // namespace

void RSceneManager::OnCreate() {
    Analytics::Initialize();
    // Written before the routine starts, because the first load already reads the stored level.
    if (DEBUG_) {
        StoredSettings::Batch startLevel;
        PlayerPrefsWrapper::SetMaxLevelReached(_debugLevel);
        PlayerPrefsWrapper::SetLevel(_debugLevel);
    }
    if (!ClaimSingleton(_instance, *this)) return;
    if (LOAD_LEVEL_) {
        StartRoutine(LoadAppropriateScene());
        ShowFPS::AddOrReplaceValue("After start curutinu", "", kOverlaySeconds);
    }
}

void RSceneManager::SetRandomLevelSelector(LevelSystem* selector) { _randomLevelSelector = selector; }

// Sources are tried in order: the restarted scene, a scene asked for by name, a fixed scene, then
// the chooser. With _reloading set, _previousSceneName must hold a value; the caller sees to that.
std::string RSceneManager::ChooseScene(std::string& overlayText) {
    if (_reloading) {
        overlayText = "reloading, next scene name: ";
        return *_previousSceneName;
    }
    if (!_firstLevel.empty()) {
        overlayText = "Level asked for, nextscenename: ";
        // Emptied as it is read, so the next load goes by the stored level again.
        return std::exchange(_firstLevel, std::string());
    }
    ShowFPS::AddOrReplaceValue("If not reloading in cor", "", kOverlaySeconds);
    if (REnum::IsDefined<Scenes>(_levelEnumIndex)) {
        overlayText = "If define in enum, nextscenename: ";
        return REnum::Name(static_cast<Scenes>(_levelEnumIndex));
    }
    overlayText = "If not define in enum, nextscenename: ";
    if (!_randomLevelSelector) {
        Log::Error("Scene manager: level " + StoredLevelText() + " needs the level chooser, and none is set");
        return {};
    }
    return _randomLevelSelector->GetRandomLevel();
}

Routine RSceneManager::LoadAppropriateScene() {
    // A second load while one waits for its scene would put a second copy of a level next to the
    // first; the one under way already leads to a fresh level.
    if (_loading) {
        Log::Warning("A level load is already under way; the new request is ignored");
        co_return;
    }
    ShowFPS::AddOrReplaceValue("First line cor", "", kOverlaySeconds);
    Log::Info("1_________" + StoredLevelText());
    // Levels count from 1 and the enum from 0: level 3 gives index 2, Level3, while level 6 gives
    // 5, which is not in the enum and goes to the chooser.
    _levelEnumIndex = PlayerPrefsWrapper::Level() - 1;

    if (_reloading && !_previousSceneName) {
        Log::Warning("Restart with no level scene loaded yet: loading the level for the stored level");
        _reloading = false;
    }
    std::string overlayText;
    std::string next = ChooseScene(overlayText);
    if (next.empty()) co_return;

    _nextSceneName = next;
    ShowFPS::AddOrReplaceValue(overlayText, next, kOverlaySeconds);
    ShowFPS::AddOrReplaceValue("NextSceneName: ", next, kOverlaySeconds);
    Log::Info("next scene name: " + next);

    _lastLoadFailed = false;
    if (_previousSceneName) {
        LoadNextUnloadPrevious(next);
        // Clearing the flag keeps the next request from being taken for a restart. The first-load
        // branch needs no such reset, as _reloading was already cleared above when there was no
        // previous scene.
        if (_lastLoadFailed) {
            _reloading = false;
            co_return;
        }
        _loading = true;
        // The leading :: picks the platform's Scenes; inside this class the plain name means the
        // enum. Resetting the monitor after each waited frame keeps an ended or paused state from
        // reaching the new level.
        while (!::Scenes::IsLoaded(next)) {
            co_await WaitFrame();
            if (GameMonitor* monitor = GameMonitor::Instance()) monitor->Reload();
        }
        _loading = false;
    } else {
        Load(next);
        if (_lastLoadFailed) co_return;
    }

    // A restart is not reported as a new level start, so the flag may only be cleared after this
    // test.
    if (!_reloading) QuenfallSDK::QuenfallAnalyticsManager::StartLevel(PlayerPrefsWrapper::Level());
    _reloading = false;
    Log::Info("2_________" + StoredLevelText());
}

void RSceneManager::ReloadGame() {
    if (_loading) {
        Log::Warning("A level load is already under way; the restart is ignored");
        return;
    }
    // Set before the routine starts, since ChooseScene reads it. Unloading leaves
    // _previousSceneName alone, and that is the name loaded again.
    _reloading = true;
    UnLoad(_loadedLevel);
    StartRoutine(LoadAppropriateScene());
}

void RSceneManager::Load(const std::string& sceneName) {
    // An unknown scene is reported by the engine; nothing is remembered for it.
    if (!::Scenes::Load(sceneName, LoadSceneMode::Additive)) {
        _lastLoadFailed = true;
        return;
    }
    _previousSceneName = sceneName;
    _loadedLevel = sceneName;
}

void RSceneManager::LoadNextUnloadPrevious(const std::string& sceneName) {
    if (!::Scenes::Load(sceneName, LoadSceneMode::Additive)) {
        _lastLoadFailed = true;
        return;
    }
    // Comes after the new load was accepted, so a refused one does not unload the previous scene
    // here, and before the name is overwritten, while it still means the old scene.
    UnLoad(_previousSceneName);
    _previousSceneName = sceneName;
    _loadedLevel = sceneName;
}

void RSceneManager::UnLoad(const std::optional<std::string>& sceneName) {
    if (!sceneName || !::Scenes::IsLoaded(*sceneName)) return;
    ::Scenes::UnloadAsync(*sceneName);
}

void RSceneManager::ReloadMainScene() {
    if (Scene* active = ::Scenes::ActiveScene()) ::Scenes::Load(active->Name(), LoadSceneMode::Single);
}

void RSceneManager::MoveObjectToCurrentScene(SceneObject* obj) {
    Scene* level = _loadedLevel ? ::Scenes::GetSceneByName(*_loadedLevel) : nullptr;
    if (!obj || !level) {
        Log::Error("MoveObjectToCurrentScene: no level scene is loaded to move the object into");
        return;
    }
    ::Scenes::MoveObjectToScene(obj, level);
}
