#include "car/CarMovement.h"

#include "flow/GameMonitor.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/time.h"

namespace {
// Road units a held key moves the car's target each second: from the middle to a border in
// about a third of a second, a finger's quick swipe.
constexpr float kKeySteerSpeed = 5.5f;

// -1 left, +1 right, 0 for none or both. A and D steer only for players: D is a debug key.
int KeySteering() {
    const bool letters = !Application::DebugControls();
    const bool left = Input::KeyHeld(Key::Left) || (letters && Input::KeyHeld(Key::A));
    const bool right = Input::KeyHeld(Key::Right) || (letters && Input::KeyHeld(Key::D));
    return (right ? 1 : 0) - (left ? 1 : 0);
}
}  // namespace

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
    if (Input::PointerHeld()) {
        Move();
        _keySteering = false;
        return;
    }
    SteerByKeys();
}

void CarMovement::Move() {
    float w = static_cast<float>(Screen::Width());
    float t = (Input::PointerPosition().x - _xCenterOfTouch + w * 0.5f * 0.5f) / (w * 0.5f);
    Follow(math::Clamp(_leftBorder + (_rigthBorder - _leftBorder) * t, -_xBorder, _xBorder));
}

void CarMovement::SteerByKeys() {
    const int direction = KeySteering();
    if (direction == 0) {
        _keySteering = false;
        return;
    }
    if (!_keySteering) _keyTargetX = GetTransform().Position().x;
    _keySteering = true;
    _keyDirection = direction;
    _keyTargetX = math::Clamp(_keyTargetX + direction * kKeySteerSpeed * Time::DeltaTime(), -_xBorder, _xBorder);
    Follow(_keyTargetX);
}

void CarMovement::Follow(float targetX) {
    float k = math::Clamp01(4.0f * Time::DeltaTime());
    Transform& tr = GetTransform();
    Vec3 p = tr.Position();
    p.x = p.x + (targetX - p.x) * k;
    tr.SetPosition(p);
}
