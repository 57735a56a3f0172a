#include "flow/GameMonitor.h"

#include <string>

#include "platform/application.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/stored_settings.h"
#include "platform/time.h"
#include "publisher/QuenfallAnalyticsManager.h"
#include "storage/PlayerPrefsWrapper.h"
#include "toolkit/SingletonRule.h"
#include "ui/FailMenu.h"
#include "ui/UIcontroller.h"
#include "ui/UIeffects.h"
#include "ui/WinMenu.h"

void GameMonitor::OnCreate() { ClaimSingleton(_instance, *this); }

void GameMonitor::SetUi(UIcontroller* ui) { _ui = ui; }

void GameMonitor::SetUiEffects(UIeffects* effects) { _uiEffects = effects; }

UIcontroller* GameMonitor::Ui() const {
    // A monitor without its UI still keeps the game state; the scene is missing a reference.
    if (!_ui) Log::Error("GameMonitor: no UI controller was set in the scene");
    return _ui.Get();
}

void GameMonitor::OnStart() {
    Time::SetTimeScale(1);
    Log::Info("CURRENT LEVEL: " + std::to_string(PlayerPrefsWrapper::Level()));
}

void GameMonitor::OnFrame() {
    if (!Application::DebugControls()) return;
    if (Input::KeyPressed(Key::Space)) {
        PlayerPrefsWrapper::SetLevel(1);
        Log::Info("Level prefs reloaded, now current level is: " + std::to_string(PlayerPrefsWrapper::Level()));
    }
    if (Input::KeyPressed(Key::W)) Win();
}

void GameMonitor::Win() {
    _isGameEnded = true;
    _isGameWinned = true;
    QuenfallSDK::QuenfallAnalyticsManager::FinishLevel(PlayerPrefsWrapper::Level(), 0);
    AdvanceStoredLevel();
    // The level won is kept through a power cut before the menu says so.
    StoredSettings::Save();
    if (UIeffects* effects = _uiEffects.Get()) effects->FireConfeti();
    if (UIcontroller* ui = Ui()) ui->ShowMenu<WinMenu>();
}

void GameMonitor::AdvanceStoredLevel() {
    // Both keys or neither: a kill between them would leave the level and its ceiling apart.
    StoredSettings::Batch progress;
    PlayerPrefsWrapper::SetMaxLevelReached(PlayerPrefsWrapper::MaxLevelReached() + 1);
    PlayerPrefsWrapper::SetLevel(PlayerPrefsWrapper::Level() + 1);
}

void GameMonitor::Fail() {
    if (_isGameEnded) return;
    QuenfallSDK::QuenfallAnalyticsManager::FailLevel(PlayerPrefsWrapper::Level(), 0);
    _isGameEnded = true;
    if (UIcontroller* ui = Ui()) ui->ShowMenu<FailMenu>();
}

void GameMonitor::Pause() {
    // A paused game is one the player may leave for good.
    StoredSettings::Save();
    Time::SetTimeScale(0);
    _isOnPause = true;
}

void GameMonitor::UnPause() {
    Time::SetTimeScale(1);
    _isOnPause = false;
}

void GameMonitor::Reload() {
    _isGameEnded = false;
    _isGameWinned = false;
    _isOnPause = false;
    if (UIcontroller* ui = Ui()) ui->ReloadUI();
}
