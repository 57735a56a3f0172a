/*
 * Turns the stored level into a scene name. GetRandomLevel makes a zero-based index of it, and
 * GetLevel takes the first group whose inclusive range covers that index, then picks by position
 * or by weight. OnStart sets the weights to 1 and each successful weighted pick changes them.
 * Failures give an empty string, which callers must check.
 */
#include "flow/LevelSystem.h"

#include "flow/LevelData.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/text.h"
#include "storage/PlayerPrefsWrapper.h"

void LevelSystem::OnStart() { SetLevelsProbability(); }

void LevelSystem::OnDestroy() { SaveLevelData(); }

std::string LevelSystem::GetRandomLevel() { return GetLevel(PlayerPrefsWrapper::Level() - 1); }

int LevelSystem::GetGroupIndex(int32_t currentLevel) const {
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].lowerRange <= currentLevel && currentLevel <= groups[i].upperRange) return static_cast<int>(i);
    }
    return -1;
}

void LevelSystem::SetLevelsProbability() {
    for (GroupItem& group : groups) {
        for (LevelItem& item : *group.levels) item.probability = 1.0f;
    }
}

void LevelSystem::SaveLevelData() { LevelData::groupsSaved = groups; }

std::string LevelSystem::GetLevel(int32_t currentLevel) {
    const std::string where = "Level chooser: level index " + std::to_string(currentLevel) + ": ";
    int g = GetGroupIndex(currentLevel);
    if (g < 0) {
        Log::Error(where + "no level group covers it");
        return {};
    }
    GroupItem& group = groups[static_cast<size_t>(g)];
    const int n = static_cast<int>(group.levels->size());
    if (n == 0) {
        Log::Error(where + "level group " + std::to_string(g) + " has no candidates");
        return {};
    }
    if (group.randomSelection) return PickByWeight(group);

    // Later groups wrap around: index 12 with 5 candidates gives candidate 2. The first group does
    // not wrap, so its list length limits it: index 5 gives candidate 4.
    int k = g == 0 ? currentLevel - 1 : currentLevel % n;
    if (k < 0 || k >= n) {
        Log::Error(where + "level group 0 has " + std::to_string(n) + " candidates, candidate " + std::to_string(k) +
                   " was asked for");
        return {};
    }
    return (*group.levels)[static_cast<size_t>(k)].level;
}

std::string LevelSystem::PickByWeight(GroupItem& group) {
    std::vector<LevelItem>& items = *group.levels;
    float sum = 0.0f;
    for (const LevelItem& item : items) sum += item.probability;
    float rnd = Random::Range(0.0f, sum);
    Log::Info("probabilitySumm = " + FloatToText(sum) + " rnd = " + FloatToText(rnd));

    int chosen = -1;
    float accum = 0.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        float p = items[i].probability;
        Log::Info("curProbAccum = " + FloatToText(accum) + " curProbAccum + i.p = " + FloatToText(accum + p));
        // Each candidate owns a stretch as long as its weight. With weights 1, 0, 1 a draw of 1.5
        // falls in the third, from 1 to 2. Both ends count, so a lone candidate of weight 0 still
        // matches a draw of 0.
        if (accum <= rnd && rnd <= accum + p) {
            chosen = static_cast<int>(i);
            break;
        }
        accum += p;
    }
    if (chosen < 0) {
        Log::Error("Level chooser: no candidate matched the draw " + FloatToText(rnd) + " (negative weights?)");
        return {};
    }
    // The small raise lets candidates at 0 back into later draws. The chosen one is zeroed
    // afterwards, or it would keep the raise.
    for (LevelItem& item : items) item.probability += 0.0001f;
    items[static_cast<size_t>(chosen)].probability = 0.0f;
    return items[static_cast<size_t>(chosen)].level;
}
