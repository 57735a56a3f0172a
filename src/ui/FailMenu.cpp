/*
 * Switches the backdrop and the HUD in opposite directions around the panel's slide, and hands a
 * restart to the scene manager.
 */
#include "ui/FailMenu.h"

#include "flow/RSceneManager.h"
#include "platform/log.h"

void FailMenu::Open() {
    ShowBackGround(true);
    ShowIngameUI(false);
    _isOpened = true;
    // The slide may run on scaled time, since this menu does not stop the clock.
    SlideOpen(false);
}

void FailMenu::Close() {
    ShowBackGround(false);
    ShowIngameUI(true);
    _isOpened = false;
    SlideToRest(false);
}

void FailMenu::Restart() {
    if (RSceneManager* manager = RSceneManager::Instance()) {
        manager->ReloadGame();
    } else {
        Log::Error("Restart: there is no scene manager to reload the level");
    }
}
