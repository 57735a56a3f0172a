/*
 * Collects the menus below its object at start, closes them and shows the HUD; a reload refreshes
 * the HUD's values and repeats that reset.
 */
#include "ui/UIcontroller.h"

#include "toolkit/SingletonRule.h"
#include "ui/FailMenu.h"
#include "ui/InGameUI.h"
#include "ui/WinMenu.h"

void UIcontroller::OnCreate() { ClaimSingleton(_instance, *this); }

void UIcontroller::OnStart() {
    _menus.clear();
    for (IMenu* menu : Owner().GetComponentsInChildren<IMenu>()) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(menu)) _menus.emplace_back(behaviour);
    }
    Init();
}

std::vector<IMenu*> UIcontroller::Menus() const {
    // Built afresh as raw pointers on each call, so the result should be used at once and not
    // kept.
    std::vector<IMenu*> menus;
    for (const Ref<Behaviour>& entry : _menus) {
        if (auto* menu = dynamic_cast<IMenu*>(entry.Get())) menus.push_back(menu);
    }
    return menus;
}

void UIcontroller::Init() {
    // Each menu is closed whether open or not, so the side effects of every Close run here; the
    // HUD is switched on after them.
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

// These setters stand here because the header only declares the menu types, while the includes
// above define them.
void UIcontroller::SetWinMenu(::WinMenu* menu) { _winMenu = menu; }
void UIcontroller::SetFailMenu(::FailMenu* menu) { _failMenu = menu; }
void UIcontroller::SetInGameUI(::InGameUI* hud) { _inGameUI = hud; }
