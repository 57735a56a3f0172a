// A car as its parts see it: the main car or a trailing car.
#pragma once

#include "platform/templates.h"

class ICarCompositor {
public:
    virtual ~ICarCompositor() = default;
    // A part of this car has just been knocked off.
    virtual void CheckIfCarFullDecomposed() = 0;
    // The effect shown where a part of this car is knocked off.
    virtual Template GetPartVfxDestoyPrefab() = 0;
};
