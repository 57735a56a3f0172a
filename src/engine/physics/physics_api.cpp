// The class-wide physics calls, answered by the current engine's world.
#include "engine/physics/world.h"

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    CurrentPhysicsWorld().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) { return CurrentPhysicsWorld().LayersIgnored(layerA, layerB); }

Vec3 Physics::Gravity() { return CurrentPhysicsWorld().Gravity(); }

void Physics::SetGravity(Vec3 gravity) { CurrentPhysicsWorld().SetGravity(gravity); }

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                      QueryTriggers triggers) {
    // The query gives back a list even when one hit is wanted. The true passed last is what sets
    // this call apart from the one in RaycastAll, and the front entry is the hit that gets
    // reported.
    auto hits = CurrentPhysicsWorld().RaycastAll(origin, direction, maxDistance, layerMask, triggers, true);
    // On a miss *hit keeps whatever it held before, so a caller must look at the result before
    // reading it.
    if (hits.empty()) return false;
    // hit may be null when the caller only needs to know whether something was struck.
    if (hit) *hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                            QueryTriggers triggers) {
    return CurrentPhysicsWorld().RaycastAll(origin, direction, maxDistance, layerMask, triggers, false);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggers triggers) {
    return CurrentPhysicsWorld().OverlapSphere(center, radius, layerMask, triggers);
}
