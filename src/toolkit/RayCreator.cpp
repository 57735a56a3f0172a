#include "toolkit/RayCreator.h"

#include <glm/geometric.hpp>

IRayCreator::Ray RayCreator::CreateRay() {
    Ray ray;
    ray.origin = GetTransform().Position();
    // A zero direction has no unit length; the ray then points nowhere (all zeros) rather than NaN.
    float length = glm::length(_dir);
    ray.direction = length > 0.0f ? _dir / length : Vec3(0, 0, 0);
    return ray;
}

void RayCreator::Suicide() { Destroy(this); }
