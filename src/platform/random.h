// The engine's one random source, seeded from the command line so runs are reproducible.
#pragma once

#include <cstdint>

#include "platform/math.h"

class Random {
public:
    static void Seed(uint64_t seed);
    static float Range(float minInclusive, float maxInclusive);   // closed interval
    static int Range(int minInclusive, int maxExclusive);         // upper bound excluded
    static float Value();                                         // [0, 1]
    static Vec3 InsideUnitSphere();
    static Vec3 OnUnitSphere();
    static Quat RotationUniform();
    static uint32_t NextUInt();
};
