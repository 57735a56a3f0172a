// A copy of the level chooser's groups, taken when the chooser goes away with its main scene.
#pragma once

#include <optional>
#include <vector>

#include "flow/LevelSystem.h"

class LevelData {
public:
    LevelData() = delete;

    // None until a chooser has been destroyed; the copies share their candidate lists.
    static inline std::optional<std::vector<LevelSystem::GroupItem>> groupsSaved;
};
