// Where the physics world finds a transform's pose, and where a collider sits on its body. A
// pose that is not made of numbers is never handed to Bullet: the last good one stands.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_state.h"

// The nearest rigid body on an object or above it, as GetComponentInParent<RigidBody>() finds it,
// told by kind: the general query checks each component's type, on every object up the way.
inline RigidBody* BodyAbove(const SceneObject& object) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        for (const auto& c : t->Owner().Components()) {
            if (c->GetKind() == Component::Kind::RigidBody && !c->IsPendingRemoval()) return static_cast<RigidBody*>(c.get());
        }
    }
    return nullptr;
}

inline bool ScaleDiffers(Vec3 a, Vec3 b) { return glm::any(glm::greaterThan(glm::abs(a - b), Vec3(1e-6f))); }

inline btTransform PoseOf(const Transform& t) { return btTransform(ToBt(t.Rotation()), ToBt(t.Position())); }

// The pose of a transform, or false when it is not made of numbers.
bool FinitePose(const Transform& t, btTransform& pose);

void WarnPlacement(PhysicsColliderState& c);

// Where a collider sits relative to its body; a placement that is not a number keeps the body's own.
btTransform LocalOnBody(PhysicsColliderState& c, const Transform& bodyTransform, const btTransform& toBody);
