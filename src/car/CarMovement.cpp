/*
 * Moves the car along z in the physics step and along x in the frame step, both halted by Stopped.
 * A press records the pointer and car positions that Move then measures the drag from.
 */
#include "car/CarMovement.h"

#include "flow/GameMonitor.h"
#include "platform/input.h"
#include "platform/time.h"

bool CarMovement::Stopped() const {
    GameMonitor* monitor = GameMonitor::Instance();
    return !_interactable || (monitor && monitor->IsGameEnded());
}

void CarMovement::OnPhysicsStep() {
    if (Stopped()) return;
    Transform& t = GetTransform();
    Vec3 p = t.Position();
    // The target is 1 unit ahead and the step is capped at 0.2, so the car gains 0.2 units per
    // physics step.
    t.SetPosition(math::MoveTowards(p, p + Vec3(0, 0, 1), _forwardSpeed));
}

void CarMovement::OnFrame() {
    if (Stopped()) return;
    if (Input::PointerPressed()) {
        _xCenterOfTouch = Input::PointerPosition().x;
        _startXpos = GetTransform().Position().x;
        _leftBorder = _startXpos - _xBorder;
        _rigthBorder = _startXpos + _xBorder;
    }
    if (Input::PointerHeld()) Move();
}

void CarMovement::Move() {
    float w = static_cast<float>(Screen::Width());
    // A drag of a quarter of the screen's width covers the whole border. At width 1080, no drag
    // gives t = 0.5, the car's starting x, and 270 pixels right gives t = 1, its right border.
    float t = (Input::PointerPosition().x - _xCenterOfTouch + w * 0.5f * 0.5f) / (w * 0.5f);
    float targetX = math::Clamp(_leftBorder + (_rigthBorder - _leftBorder) * t, -_xBorder, _xBorder);
    float k = math::Clamp01(4.0f * Time::DeltaTime());
    Transform& tr = GetTransform();
    Vec3 p = tr.Position();
    p.x = p.x + (targetX - p.x) * k;
    tr.SetPosition(p);
}
