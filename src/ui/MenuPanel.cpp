/*
 * Slides a panel between its resting place and the centre, and forwards backdrop and HUD switches
 * to the UI controller.
 */
#include "ui/MenuPanel.h"

#include "platform/tween.h"
#include "ui/UIcontroller.h"

void MenuPanel::TakeRestingPlace() {
    // Only the first call reads the position; a later one could catch the panel open or in
    // mid-slide and take that for its closed place.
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

void MenuPanel::ShowIngameUI(bool shown) {
    UIcontroller* ui = UIcontroller::Instance();
    if (!ui) return;
    if (shown) {
        ui->ShowIngameUI();
    } else {
        ui->HideIngameUI();
    }
}
