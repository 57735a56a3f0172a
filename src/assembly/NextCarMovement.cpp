/*
 * Holds a trailing car at a fixed z distance behind its target while x and y catch up gradually.
 */
#include "assembly/NextCarMovement.h"

#include "platform/time.h"

void NextCarMovement::CalculateTargetPos(Transform* prevCarTr) {
    // The distance has no sign, so the car follows behind whichever side it was created on.
    _offsetZ = math::Distance(GetTransform().Position(), prevCarTr->Position());
    _targetToMoveTransform = prevCarTr;
}

void NextCarMovement::OnPhysicsStep() {
    Transform* target = _targetToMoveTransform.Get();
    if (!target) return;
    // At a step of 0.02 seconds k is 0.1, a tenth of the remaining gap; the clamp prevents
    // overshoot on long steps.
    float k = math::Clamp01(5.0f * Time::DeltaTime());
    Vec3 goal = target->Position();
    Transform& t = GetTransform();
    Vec3 p = t.Position();
    p.x = p.x + (goal.x - p.x) * k;
    p.y = p.y + (goal.y - p.y) * k;
    p.z = goal.z - _offsetZ;
    t.SetPosition(p);
    _targetPos = p;
    t.LookAt(goal, Vec3(0, 1, 0));
}
