/*
 * Stops the game while the panel is up: opening sets the time scale to 0 and tells the monitor,
 * and closing undoes both, so a step added to one needs its counterpart in the other.
 */
#include "ui/PauseMenu.h"

#include <string>

#include "flow/GameMonitor.h"
#include "flow/InGameButtons.h"
#include "flow/Level.h"
#include "platform/application.h"
#include "platform/time.h"
#include "storage/PlayerPrefsWrapper.h"

void PauseMenu::Open() {
    _isOpened = true;
    if (_levelText) _levelText->SetText(std::to_string(PlayerPrefsWrapper::Level()));
    Time::SetTimeScale(0);
    if (GameMonitor* monitor = GameMonitor::Instance()) monitor->SetIsOnPause(true);
    ShowIngameUI(false);
    ShowBackGround(true);
    SlideOpen(true);
}

void PauseMenu::Close() {
    _isOpened = false;
    Time::SetTimeScale(1);
    if (GameMonitor* monitor = GameMonitor::Instance()) monitor->SetIsOnPause(false);
    ShowIngameUI(true);
    ShowBackGround(false);
    SlideToRest(true);
}

void PauseMenu::Resume() { Close(); }

void PauseMenu::Quit() {
    // Where the program can't end itself, the press does nothing.
    if (Application::CanQuit()) Application::Quit();
}

void PauseMenu::MainMenu() {
    Level::SetCurrentLevel(nullptr);
    InGameButtons::LoadMainMenuScene();
}
