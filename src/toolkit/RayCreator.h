// Casts rays from its scene object's position in a set direction.
#pragma once

#include "platform/scene_object.h"
#include "toolkit/IRayCreator.h"

class RayCreator : public Behaviour, public IRayCreator {
public:
    Ray CreateRay() override;
    // Removes this script only; its scene object stays.
    void Suicide() override;
    void SetDirection(Vec3 dir) { _dir = dir; }

private:
    Vec3 _dir{0, 0, 0};
};
