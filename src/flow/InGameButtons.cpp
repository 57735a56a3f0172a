/*
 * Changes levels by storing the new number first and then reloading the active scene in single
 * mode, which closes the other loaded scenes.
 */
#include "flow/InGameButtons.h"

#include "flow/Level.h"
#include "platform/scenes.h"
#include "storage/PlayerPrefsWrapper.h"
#include "toolkit/REnum.h"
#include "toolkit/Utils.h"

void InGameButtons::Restart() {
    if (Scene* active = Scenes::ActiveScene()) Scenes::Load(active->Name(), LoadSceneMode::Single);
}

void InGameButtons::LoadMainMenuScene() {
    Scenes::Load(REnum::Name(Utils::Scenes::StartMenuScene), LoadSceneMode::Single);
}

void InGameButtons::NextLevel() {
    PlayerPrefsWrapper::SetLevel(PlayerPrefsWrapper::Level() + 1);
    // Lets go of the old level object before the reload replaces its scene.
    Level::SetCurrentLevel(nullptr);
    Restart();
}

void InGameButtons::PreviousLevel() {
    PlayerPrefsWrapper::SetLevel(PlayerPrefsWrapper::Level() - 1);
    Level::SetCurrentLevel(nullptr);
    Restart();
}
