#include "ui/MenuPanel.h"

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "ui/UIcontroller.h"

void MenuPanel::TakeRestingPlace() {
    if (_placeTaken) return;
    _placeTaken = true;
    _rect = RectTransform::Of(Owner());
    if (_rect) _startPos = _rect->AnchoredPosition();
}

void MenuPanel::SlideOpen(bool unscaledTime) {
    TakeRestingPlace();
    if (_rect) Tween::AnchoredPosition(*_rect, Vec2(0, 0), kSlideSeconds, false).SetUpdate(unscaledTime);
}

void MenuPanel::SlideToRest(bool unscaledTime) {
    TakeRestingPlace();
    if (_rect) Tween::AnchoredPosition(*_rect, _startPos, kSlideSeconds, false).SetUpdate(unscaledTime);
}

void MenuPanel::ShowBackGround(bool shown) {
    UIcontroller* ui = UIcontroller::Instance();
    if (!ui) return;
    if (shown) {
        ui->ShowBackGround();
    } else {
        ui->HideBackGround();
    }
}

void MenuPanel::LoadStoredLevel(const char* what) {
    if (GameMonitor* monitor = GameMonitor::Instance()) monitor->Reload();
    RSceneManager* manager = RSceneManager::Instance();
    if (!manager) {
        Log::Error(std::string(what) + ": there is no scene manager to load the next level");
        return;
    }
    manager->StartRoutine(manager->LoadAppropriateScene());
}

void MenuPanel::ShowIngameUI(bool shown) {
    UIcontroller* ui = UIcontroller::Instance();
    if (!ui) return;
    if (shown) {
        ui->ShowIngameUI();
    } else {
        ui->HideIngameUI();
    }
}
