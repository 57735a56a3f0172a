/*
 * Counts losses in a row with two stored values, a level and a count that holds for that level
 * alone.
 */
#include "storage/LossStreak.h"

#include "platform/stored_settings.h"

namespace {
constexpr const char* kLevelKey = "LossStreakLevel";
constexpr const char* kCountKey = "LossStreakCount";
}  // namespace

void LossStreak::RecordLoss(int32_t level) {
    StoredSettings::Batch loss;
    // Read before the level is overwritten: with 2 losses stored at level 7, a loss at level 8
    // must count from 0 and store 1, not 3.
    const int32_t count = At(level);
    StoredSettings::SetInt(kLevelKey, level);
    StoredSettings::SetInt(kCountKey, count + 1);
}

void LossStreak::RecordWin() {
    if (!StoredSettings::HasKey(kCountKey)) return;
    StoredSettings::DeleteKey(kCountKey);
}

int32_t LossStreak::At(int32_t level) {
    if (StoredSettings::GetInt(kLevelKey, 0) != level) return 0;
    return StoredSettings::GetInt(kCountKey, 0);
}
