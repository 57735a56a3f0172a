/*
 * Gathers the menus below its own object at the start, closes them and shows the HUD; after that,
 * lost focus or a key press opens or closes the pause menu. Each pass over the menus goes through
 * Menus(), and CanPause() guards the openings made here.
 */
#include "ui/UIcontroller.h"

#include "flow/GameMonitor.h"
#include "platform/input.h"
#include "toolkit/SingletonRule.h"
#include "ui/FailMenu.h"
#include "ui/InGameUI.h"
#include "ui/PauseMenu.h"
#include "ui/WinMenu.h"

void UIcontroller::OnCreate() { ClaimSingleton(_instance, *this); }

void UIcontroller::OnStart() {
    _menus.clear();
    for (IMenu* menu : Owner().GetComponentsInChildren<IMenu>()) {
        // A menu that is no Behaviour is left out; Menus() casts the kept ones back to IMenu.
        if (auto* behaviour = dynamic_cast<Behaviour*>(menu)) _menus.emplace_back(behaviour);
    }
    Init();
}

void UIcontroller::OnFrame() {
    // A player who left the window finds the game waiting, not a level lost meanwhile.
    if (Input::FocusLost()) {
        // Losing focus only pauses: a toggle here would resume a game already paused.
        if (CanPause()) ShowMenu<::PauseMenu>();
        return;
    }
    if (Input::KeyPressed(Key::Escape) || Input::KeyPressed(Key::P)) TogglePause();
}

::PauseMenu* UIcontroller::FindPauseMenu() const {
    for (IMenu* menu : Menus()) {
        if (auto* pause = dynamic_cast<::PauseMenu*>(menu)) return pause;
    }
    return nullptr;
}

bool UIcontroller::CanPause() const {
    GameMonitor* monitor = GameMonitor::Instance();
    if (monitor && monitor->IsGameEnded()) return false;
    for (IMenu* menu : Menus()) {
        if (menu->IsOpened()) return false;
    }
    return FindPauseMenu() != nullptr;
}

void UIcontroller::TogglePause() {
    ::PauseMenu* pause = FindPauseMenu();
    // The open pause menu is tested first, since CanPause() refuses while any menu is open, this
    // one too.
    if (pause && pause->IsOpened()) {
        pause->Resume();
    } else if (CanPause()) {
        ShowMenu<::PauseMenu>();
    }
}

std::vector<IMenu*> UIcontroller::Menus() const {
    std::vector<IMenu*> menus;
    for (const Ref<Behaviour>& entry : _menus) {
        if (auto* menu = dynamic_cast<IMenu*>(entry.Get())) menus.push_back(menu);
    }
    return menus;
}

void UIcontroller::Init() {
    // Closing the pause menu also sets the time scale to 1, so a reload from a pause lets the game
    // run again.
    for (IMenu* menu : Menus()) menu->Close();
    ShowIngameUI();
}

void UIcontroller::ReloadUI() {
    if (::InGameUI* hud = _inGameUI.Get()) hud->Reload();
    Init();
}

void UIcontroller::ShowIngameUI() {
    if (_inGameUiGO) _inGameUiGO->SetActive(true);
}

void UIcontroller::HideIngameUI() {
    if (_inGameUiGO) _inGameUiGO->SetActive(false);
}

void UIcontroller::ShowBackGround() {
    if (_backGround) _backGround->SetActive(true);
}

void UIcontroller::HideBackGround() {
    if (_backGround) _backGround->SetActive(false);
}

void UIcontroller::SetWinMenu(::WinMenu* menu) { _winMenu = menu; }
void UIcontroller::SetFailMenu(::FailMenu* menu) { _failMenu = menu; }
void UIcontroller::SetInGameUI(::InGameUI* hud) { _inGameUI = hud; }
