/*
 * Expands bands of levels into a map with one entry per level, then looks up the entry for the
 * stored level.
 */
#include "flow/LevelConfig.h"

#include <algorithm>

#include "storage/PlayerPrefsWrapper.h"

const std::map<int32_t, LevelConfig::Config>& LevelConfig::LvlConfig() {
    static const std::map<int32_t, Config> table = [] {
        struct Band { int32_t first, last, food, low, high; };
        const Band bands[] = {
            {1, 4, 10, 1, 2}, {5, 8, 15, 1, 3}, {9, 12, 20, 2, 3},
            {13, 16, 25, 2, 4}, {17, 20, 30, 3, 4}, {21, 25, 40, 4, 5},
        };
        std::map<int32_t, Config> entries;
        for (const Band& band : bands) {
            for (int32_t level = band.first; level <= band.last; ++level) {
                entries.emplace(level, Config(band.food, {band.low, band.high}));
            }
        }
        return entries;
    }();
    return table;
}

LevelConfig::Config LevelConfig::GetCurrentConfig() {
    const auto& table = LvlConfig();
    // The table size serves as the highest level, so the bands must run from 1 without gaps or
    // overlaps. A stored 0 gives entry 1, and 30 gives entry 25 with food 40.
    int32_t level = std::clamp<int32_t>(PlayerPrefsWrapper::Level(), 1, static_cast<int32_t>(table.size()));
    return table.at(level);
}
