// Something that casts rays from where it stands.
#pragma once

#include "platform/math.h"

class IRayCreator {
public:
    // A half line: where it starts and its unit direction.
    struct Ray {
        Vec3 origin{0, 0, 0};
        Vec3 direction{0, 0, 1};
    };

    virtual ~IRayCreator() = default;
    virtual Ray CreateRay() = 0;
    virtual void Suicide() = 0;
};
