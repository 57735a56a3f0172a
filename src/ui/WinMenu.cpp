#include "ui/WinMenu.h"

#include <string>

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "platform/log.h"
#include "storage/PlayerPrefsWrapper.h"

void WinMenu::Open() {
    _isOpened = true;
    ShowBackGround(true);
    ShowIngameUI(false);
    // The monitor has already advanced the stored level: the label shows the level just won.
    if (_levelText) _levelText->SetText(std::to_string(PlayerPrefsWrapper::Level() - 1));
    SlideOpen(false);
}

void WinMenu::Close() {
    _isOpened = false;
    SlideToRest(false);
    ShowIngameUI(true);
    ShowBackGround(false);
}

void WinMenu::NextLevel() {
    if (GameMonitor* monitor = GameMonitor::Instance()) monitor->Reload();
    RSceneManager* manager = RSceneManager::Instance();
    if (!manager) {
        Log::Error("Next level: there is no scene manager to load it");
        return;
    }
    manager->StartRoutine(manager->LoadAppropriateScene());
}
