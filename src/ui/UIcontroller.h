// Owns the main scene's canvas: opens one menu by type while closing the others, shows the HUD
// or the backdrop for them, and resets the whole UI for a restart or the next level. It also
// pauses for the keyboard (Escape or P, again to resume) and when the window loses the player's
// attention, through the pause menu as the HUD's pause button does.
#pragma once

#include <vector>

#include "platform/scene_object.h"
#include "ui/IMenu.h"

class WinMenu;
class FailMenu;
class InGameUI;
class PauseMenu;

class UIcontroller : public Behaviour {
public:
    static UIcontroller* Instance() { return _instance.Get(); }

    // Named as the menus' classes; inside this class the types are written ::WinMenu etc.
    ::WinMenu* WinMenu() const { return _winMenu.Get(); }
    ::InGameUI* InGameUI() const { return _inGameUI.Get(); }
    ::FailMenu* FailMenu() const { return _failMenu.Get(); }

    // In list order: an open menu is closed, then a menu of type T is opened.
    template <class T> void ShowMenu();
    template <class T> void HideMenu();
    void Init();
    void ReloadUI();
    void ShowIngameUI();
    void HideIngameUI();
    void ShowBackGround();
    void HideBackGround();

    // The menus as found at the controller's first frame, in hierarchy order.
    std::vector<IMenu*> Menus() const;

    // Scene wiring.
    void SetInGameUiGO(SceneObject* hudRoot) { _inGameUiGO = hudRoot; }
    void SetBackGround(SceneObject* backdrop) { _backGround = backdrop; }
    void SetWinMenu(::WinMenu* menu);
    void SetFailMenu(::FailMenu* menu);
    void SetInGameUI(::InGameUI* hud);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    ::PauseMenu* FindPauseMenu() const;
    // Only while a level is played: a won or lost level keeps its own menu.
    bool CanPause() const;
    void TogglePause();
    static inline Ref<UIcontroller> _instance;
    Ref<SceneObject> _inGameUiGO;
    Ref<SceneObject> _backGround;
    Ref<::WinMenu> _winMenu;
    Ref<::InGameUI> _inGameUI;
    Ref<::FailMenu> _failMenu;
    // Each entry is a behaviour implementing IMenu; a removed menu reads as none and is skipped.
    std::vector<Ref<Behaviour>> _menus;
};

template <class T> void UIcontroller::ShowMenu() {
    for (IMenu* menu : Menus()) {
        if (menu->IsOpened()) menu->Close();
        if (dynamic_cast<T*>(menu)) menu->Open();
    }
}

template <class T> void UIcontroller::HideMenu() {
    for (IMenu* menu : Menus()) {
        if (dynamic_cast<T*>(menu)) menu->Close();
    }
}
