/*
 * Copies the stored level into the label, if one is wired.
 */
#include "ui/StartMenuUI.h"

#include <string>

#include "storage/PlayerPrefsWrapper.h"

void StartMenuUI::UpdateLevelText() {
    if (_levelText) _levelText->SetText(std::to_string(PlayerPrefsWrapper::Level()));
}
