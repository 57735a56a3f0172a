#include "content/content.h"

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
#include "platform/scenes.h"

void RegisterContent() {
    RegisterPlaceholderScene();
    RegisterMainScene();
    RegisterStartMenuScene();
    RegisterGarageScene();
    RegisterCharacterTemplates();
    RegisterCarTemplates();
    RegisterTrackTemplates();
    RegisterPrivacyUiTemplate();
    RegisterAudioContent();
    RegisterLevelScenes(DefaultLevelsFolder());
    // Last: a stand-in level only for the level names that no real level scene has taken.
    std::vector<std::string> levelNames{"Level1", "Level2", "Level3", "Level4", "Level5"};
    for (const std::string& name : LevelGroupSceneNames()) levelNames.push_back(name);
    RegisterPlaceholderLevels(levelNames);
}

std::string StartSceneName() {
    return Scenes::IsRegistered("StartMenuScene") ? "StartMenuScene" : "Placeholder";
}
