/*
 * Writes the stored level and then reads it back for the label, so the label shows what the store
 * holds.
 */
#include "ui/StartMenuButtons.h"

#include <string>

#include "platform/scenes.h"
#include "storage/PlayerPrefsWrapper.h"

void StartMenuButtons::ShowLevel() {
    if (_levelText) _levelText->SetText(std::to_string(PlayerPrefsWrapper::Level()));
}

// Single mode replaces the open scenes instead of adding to them.
void StartMenuButtons::LoadLevel() { Scenes::Load("Main", LoadSceneMode::Single); }

void StartMenuButtons::ResetProgress() {
    // Only the level is reset; the stored diamonds are not touched here.
    PlayerPrefsWrapper::SetLevel(1);
    ShowLevel();
}

void StartMenuButtons::IncreaseLevel() {
    PlayerPrefsWrapper::SetLevel(PlayerPrefsWrapper::Level() + 1);
    ShowLevel();
}

void StartMenuButtons::DecreaseLevel() {
    PlayerPrefsWrapper::SetLevel(PlayerPrefsWrapper::Level() - 1);
    ShowLevel();
}
