/*
 * Slides a menu's card between the canvas centre and a resting place off screen, and passes
 * background, HUD and level loading on to the shared controllers. Both slides first make sure the
 * resting place is recorded, because their targets and the card's rectangle depend on it.
 */
#include "ui/MenuPanel.h"

#include <algorithm>
#include <cmath>

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "ui/UIcontroller.h"

void MenuPanel::TakeRestingPlace() {
    // Taken once only: a later reading could catch the card open or in mid-slide and make that its
    // resting place.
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
    if (_rect) Tween::AnchoredPosition(*_rect, RestingPlace(), kSlideSeconds, false).SetUpdate(unscaledTime);
}

Vec2 MenuPanel::RestingPlace() const {
    if (!_rect) return _startPos;
    // Half the canvas and half the card from the centre; the margin covers the ribbon and the
    // shadow over the card's edge and a parent kept off the centre by a banner strip.
    Vec2 canvas = _rect->Size();
    // Takes the larger size on each axis among the card and its ancestors, so a small parent does
    // not shorten the distance.
    for (RectTransform* up = _rect->ParentRect(); up; up = up->ParentRect()) canvas = glm::max(canvas, up->Size());
    constexpr float kMargin = 300;
    const Vec2 clear = (canvas + _rect->Size()) * 0.5f + Vec2(kMargin);
    Vec2 place = _startPos;
    for (int axis = 0; axis < 2; ++axis) {
        // With a canvas of 1000 by 2000, a card of 800 by 600 and a start of (0, -1500), clear is
        // (1200, 1600) and the result (0, -1600). An axis at 0 is skipped, or the card would also
        // move sideways.
        if (place[axis] != 0) place[axis] = std::copysign(std::max(std::abs(place[axis]), clear[axis]), place[axis]);
    }
    return place;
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
    // The routine is started on the manager, not on this menu.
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
