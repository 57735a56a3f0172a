// What the win, fail and pause menus share: their panel's rectangle, its resting (closed)
// position taken at the first frame, the open flag and the slide between the two.
#pragma once

#include "platform/canvas.h"
#include "platform/scene_object.h"
#include "ui/IMenu.h"

class UIcontroller;

class MenuPanel : public Behaviour, public IMenu {
public:
    static constexpr float kSlideSeconds = 0.25f;

    bool IsOpened() const override { return _isOpened; }
    Vec2 StartPos() const { return _startPos; }

protected:
    void OnStart() override { TakeRestingPlace(); }
    // The menu's own first frame normally comes first; a controller that closes it earlier
    // still finds the resting place where the scene put it.
    void TakeRestingPlace();
    // Open: to the centre, (0, 0). Closed: back to the resting place.
    void SlideOpen(bool unscaledTime);
    void SlideToRest(bool unscaledTime);
    // Where a closed menu waits: the scene's resting place, pushed further out the same way on a
    // canvas so long that way (a 1:4 or 4:1 window) that the card would still show there.
    Vec2 RestingPlace() const;
    // Through the UI controller; without one (a scene set up without it) nothing changes.
    static void ShowBackGround(bool shown);
    static void ShowIngameUI(bool shown);
    // On to the level the stored progress names: the monitor resets (closing the menus), then
    // the scene manager loads it. `what` names the button in the error line when there is none.
    static void LoadStoredLevel(const char* what);

    Ref<RectTransform> _rect;
    Vec2 _startPos{0, 0};
    bool _isOpened = false;

private:
    bool _placeTaken = false;
};
