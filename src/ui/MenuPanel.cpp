#include "ui/MenuPanel.h"

#include "platform/tween.h"
#include "ui/UIcontroller.h"

void MenuPanel::TakeRestingPlace() {
    if (_placeTaken) return;
    _placeTaken = true;
    _rect = RectTransform::Of(Owner());
    if (_rect) _startPos = _rect->AnchoredPosition();
}

void MenuPanel::SlideTo(Vec2 target, bool unscaledTime) {
    TakeRestingPlace();
    if (!_rect) return;
    Tween::AnchoredPosition(*_rect, target, kSlideSeconds, false).SetUpdate(unscaledTime);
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

void MenuPanel::ShowIngameUI(bool shown) {
    UIcontroller* ui = UIcontroller::Instance();
    if (!ui) return;
    if (shown) {
        ui->ShowIngameUI();
    } else {
        ui->HideIngameUI();
    }
}
