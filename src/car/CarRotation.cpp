#include "car/CarRotation.h"

#include "car/CarMovement.h"
#include "flow/GameMonitor.h"
#include "platform/input.h"
#include "platform/time.h"

void CarRotation::OnCreate() { _movement = GetComponent<CarMovement>(); }

void CarRotation::OnFrame() {
    GameMonitor* monitor = GameMonitor::Instance();
    if (!_movement || !_movement->Interactable() || (monitor && monitor->IsGameEnded())) return;
    if (Input::PointerHeld()) {
        float a = math::Clamp(Input::GetAxis("Mouse X"), -1.0f, 1.0f);
        _mosueAxis = a;
        _curretYangle = math::LerpAngle(150.0f, 210.0f, (a + 1.0f) / 2.0f);
    }
    if (Input::PointerPressed()) _curretYangle = 180;
    // A held steering key leans the car as a drag at the keys' speed does ("Mouse X" about 0.7);
    // let go, it straightens as under a finger held still.
    if (int direction = Input::PointerHeld() ? 0 : _movement->KeySteeringDirection()) {
        _curretYangle = math::LerpAngle(150.0f, 210.0f, (0.7f * direction + 1.0f) / 2.0f);
        _turnedByKeys = true;
    } else if (_turnedByKeys) {
        _curretYangle = 180;
        _turnedByKeys = false;
    }
    float k = math::Clamp01(3.0f * Time::DeltaTime());
    Transform& t = GetTransform();
    Vec3 e = t.EulerAngles();
    t.SetEulerAngles(Vec3(e.x, e.y + (_curretYangle - e.y) * k, e.z));
}
