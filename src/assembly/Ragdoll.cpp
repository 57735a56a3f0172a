/*
 * One random strength scales a fixed direction, so the impulse runs from (0, 15, 30) to (0, 45,
 * 90).
 */
#include "assembly/Ragdoll.h"

#include "platform/physics.h"
#include "platform/random.h"

void Ragdoll::RagdollFly() {
    float k = Random::Range(10.0f, 30.0f);
    Vec3 force = (Vec3(0, 1, 0) * 1.5f + Vec3(0, 0, 1) * 3.0f) * k;
    for (RigidBody* body : Owner().GetComponentsInChildren<RigidBody>(false)) body->AddForce(force, ForceMode::Impulse);
}
