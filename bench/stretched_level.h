// A shipped level's road laid several times over end to end, for benchmarks that measure how a
// cost grows with the length of a level.
#pragma once

#include <string>

#include "content/level_file.h"

// The level's road laid `times` over end to end: the same things per metre, `times` as many.
inline LevelDescription Stretched(const LevelDescription& level, int times) {
    LevelDescription out = level;
    out.name = level.name + "x" + std::to_string(times);
    out.roadParts.clear();
    out.diamonds.clear();
    out.obstacles.clear();
    for (int k = 0; k < times; ++k) {
        float dz = level.trackLength * static_cast<float>(k);
        for (auto p : level.roadParts) out.roadParts.push_back({p.x, p.z + dz, p.entry});
        for (auto d : level.diamonds) out.diamonds.push_back({d.x, d.z + dz, d.entry});
        for (auto o : level.obstacles) {
            o.z += dz;
            out.obstacles.push_back(o);
        }
    }
    out.trackLength = level.trackLength * static_cast<float>(times);
    out.finishZ = level.finishZ + level.trackLength * static_cast<float>(times - 1);
    out.scenery.trees = level.scenery.trees * times;
    return out;
}
