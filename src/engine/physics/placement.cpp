/*
 * Turns transforms into Bullet poses. LocalOnBody asks FinitePose first and, when that refuses,
 * warns once per collider and falls back on its centre offset.
 */
#include "engine/physics/placement.h"

#include "platform/log.h"

bool FinitePose(const Transform& t, btTransform& pose) {
    Vec3 p = t.Position();
    Quat r = t.Rotation();
    if (!IsFinite(p) || !IsFinite(r)) return false;
    pose = btTransform(ToBt(r), ToBt(p));
    return true;
}

void WarnPlacement(PhysicsColliderState& c) {
    if (c.warned & kWarnPlacement) return;
    c.warned |= kWarnPlacement;
    Log::Warning("Collider on '" + c.component->Owner().Name() +
                 "' has a placement that is not a number: its last placement is kept");
}

btTransform LocalOnBody(PhysicsColliderState& c, const Transform& bodyTransform, const btTransform& toBody) {
    const Transform& t = c.component->Owner().GetTransform();
    if (&t == &bodyTransform) return c.centerOffset;
    btTransform pose;
    if (!FinitePose(t, pose)) {
        WarnPlacement(c);
        return c.centerOffset;
    }
    // Read from the right: centre offset to world, then world to body, so toBody must be the
    // inverse of the body's pose.
    return toBody * pose * c.centerOffset;
}
