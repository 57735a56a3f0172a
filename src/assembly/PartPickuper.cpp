#include "assembly/PartPickuper.h"

#include "assembly/CarCompositor.h"
#include "assembly/Wheel.h"
#include "flow/GameMonitor.h"
#include "platform/physics.h"

void PartPickuper::OnTriggerContact(Collider& other) {
    GameMonitor* monitor = GameMonitor::Instance();
    if (monitor && monitor->IsGameEnded()) return;
    SceneObject& road = other.Owner();
    // A road part already collected this frame (two colliders of the car, or two contacts in one
    // step) is gone for the player: it gives its parts once.
    if (!road.CompareTag("OnRoadPart") || road.IsPendingRemoval()) return;
    // Components of an object being removed are no longer found, so the wheel is read first.
    Wheel* wheel = road.GetComponent<Wheel>();
    if (_compositor) _compositor->EnablePart();
    if (wheel) wheel->OnPickUp();
    Destroy(&road);
}
