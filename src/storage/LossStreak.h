// How many times in a row the player has lost the same level, kept in the stored settings
// ("LossStreakLevel", "LossStreakCount") so a restart of the app does not forget it. A win, or a
// loss at another level, starts the count again.
#pragma once

#include <cstdint>

class LossStreak {
public:
    LossStreak() = delete;

    static void RecordLoss(int32_t level);
    static void RecordWin();
    // Losses in a row at `level`; 0 when the last losses were at another level.
    static int32_t At(int32_t level);
};
