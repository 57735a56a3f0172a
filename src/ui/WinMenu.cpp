#include "ui/WinMenu.h"

#include <string>

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "storage/PlayerPrefsWrapper.h"
#include "ui/UIcontroller.h"

void WinMenu::Open() {
    _isOpened = true;
    Ui()->ShowBackGround();
    Ui()->HideIngameUI();
    // The monitor has already advanced the stored level: the label shows the level just won.
    if (_levelText) _levelText->SetText(std::to_string(PlayerPrefsWrapper::Level() - 1));
    SlideTo({0, 0}, false);
}

void WinMenu::Close() {
    _isOpened = false;
    SlideTo(_startPos, false);
    Ui()->ShowIngameUI();
    Ui()->HideBackGround();
}

void WinMenu::NextLevel() {
    GameMonitor::Instance()->Reload();
    RSceneManager* manager = RSceneManager::Instance();
    manager->StartRoutine(manager->LoadAppropriateScene());
}
