/*
 * Registers the game's scenes, templates and sounds, keeps the names of the scenes played as
 * levels, and chooses the scene a run starts in. Scenes built from single level files are
 * remembered in one list shared by RegisterLevelFileScene and LevelSceneNames. SceneToStartIn
 * relies on the combined names to tell a level from any other scene.
 */
#include "content/content.h"

#include <algorithm>

#include "content/audio_content.h"
#include "content/car_templates.h"
#include "content/character_templates.h"
#include "content/garage_scene.h"
#include "content/level_scene.h"
#include "content/main_scene.h"
#include "content/placeholder_level.h"
#include "content/placeholder_scene.h"
#include "content/privacy_ui_template.h"
#include "content/start_menu_scene.h"
#include "content/track_templates.h"
#include "flow/RSceneManager.h"
#include "platform/log.h"
#include "platform/scenes.h"

void RegisterContent(LevelReading levels) {
    RegisterPlaceholderScene();
    RegisterMainScene();
    RegisterStartMenuScene();
    RegisterGarageScene();
    RegisterCharacterTemplates();
    RegisterCarTemplates();
    RegisterTrackTemplates();
    RegisterPrivacyUiTemplate();
    RegisterAudioContent();
    // A level that fails is only logged, so the registrations after it still run.
    for (const std::string& error : RegisterLevelScenes(DefaultLevelsFolder(), levels)) Log::Error(error);
    // Last: a stand-in level only for the level names that no real level scene has taken.
    RegisterPlaceholderLevels(LevelSceneNames());
}

namespace {
std::vector<std::string>& LevelFileSceneNames() {
    static std::vector<std::string> names;
    return names;
}
}  // namespace

bool RegisterLevelFileScene(const std::string& path, std::string& name, std::string& error) {
    if (!RegisterLevelFile(path, name, error)) return false;
    // Registering a second file under a name already listed leaves a single entry.
    if (std::find(LevelFileSceneNames().begin(), LevelFileSceneNames().end(), name) == LevelFileSceneNames().end()) {
        LevelFileSceneNames().push_back(name);
    }
    return true;
}

std::vector<std::string> LevelSceneNames() {
    std::vector<std::string> names{"Level1", "Level2", "Level3", "Level4", "Level5"};
    for (const std::string& name : LevelGroupSceneNames()) names.push_back(name);
    for (const std::string& name : LevelFileSceneNames()) names.push_back(name);
    return names;
}

std::string SceneToStartIn(const std::string& asked) {
    std::vector<std::string> levels = LevelSceneNames();
    // A name that is no level comes back unchanged, whether or not such a scene is registered.
    if (std::find(levels.begin(), levels.end(), asked) == levels.end()) return asked;
    // The level is handed to the scene manager here; the caller then loads the returned main
    // scene, not the level itself.
    RSceneManager::PlayFirst(asked);
    return "Main";
}

std::string StartSceneName() {
    return Scenes::IsRegistered("StartMenuScene") ? "StartMenuScene" : "Placeholder";
}
