// Bullet shapes for colliders at a given world scale, with one warning and a small stand-in box
// for a shape that cannot exist (a size that is not positive, a mesh with no volume).
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>

#include "platform/physics.h"

struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    Vec3 center{0.0f};  // in the object's space, already scaled
};

// `warned` keeps the warning to once per collider.
BuiltShape BuildColliderShape(const Collider& collider, Vec3 lossyScale, unsigned& warned);
