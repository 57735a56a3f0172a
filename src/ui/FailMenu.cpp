#include "ui/FailMenu.h"

#include "flow/RSceneManager.h"
#include "ui/UIcontroller.h"

void FailMenu::Open() {
    Ui()->ShowBackGround();
    Ui()->HideIngameUI();
    _isOpened = true;
    SlideTo({0, 0}, false);
}

void FailMenu::Close() {
    Ui()->HideBackGround();
    Ui()->ShowIngameUI();
    _isOpened = false;
    SlideTo(_startPos, false);
}

void FailMenu::Restart() { RSceneManager::Instance()->ReloadGame(); }
