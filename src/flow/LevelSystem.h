// The level chooser: from level 6 on it names the level scene to play, from groups of
// candidates by level range, in a fixed order or by weight. A picked candidate loses its weight,
// so the scenes of a group come up in turn. Weights live in memory, fresh for each main scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene_object.h"

class LevelSystem : public Behaviour {
public:
    struct LevelItem {
        std::string level;
        float probability = 1.0f;
    };

    struct GroupItem {
        bool isFoldout = false;
        int32_t lowerRange = 0;
        int32_t upperRange = 0;
        bool randomSelection = false;
        // Shared by every copy of the group: weight changes made through a copy change the list.
        std::shared_ptr<std::vector<LevelItem>> levels = std::make_shared<std::vector<LevelItem>>();
    };

    std::vector<GroupItem> groups;

    // The scene for the stored level; empty (with an error line) when the groups cannot name one.
    std::string GetRandomLevel();
    void SaveLevelData();

    std::string GetLevel(int32_t currentLevel);
    int GetGroupIndex(int32_t currentLevel) const;
    void SetLevelsProbability();

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    std::string PickByWeight(GroupItem& group);
};
