// The count of losses in a row at one level, kept across runs of the game.
#include <gtest/gtest.h>

#include "storage/LossStreak.h"
#include "storage/temp_data_folder.h"

namespace {

TEST(LossStreak, CountsLossesInARowAtOneLevelAndStartsAgainOnAWinOrAnotherLevel) {
    TempDataFolder folder;
    EXPECT_EQ(LossStreak::At(2), 0);
    LossStreak::RecordLoss(2);
    LossStreak::RecordLoss(2);
    EXPECT_EQ(LossStreak::At(2), 2);
    EXPECT_EQ(LossStreak::At(3), 0);
    StoredSettings::Reopen();
    EXPECT_EQ(LossStreak::At(2), 2) << "kept across runs";
    LossStreak::RecordLoss(3);
    EXPECT_EQ(LossStreak::At(3), 1) << "another level starts again";
    EXPECT_EQ(LossStreak::At(2), 0);
    LossStreak::RecordLoss(3);
    LossStreak::RecordWin();
    EXPECT_EQ(LossStreak::At(3), 0);
    LossStreak::RecordLoss(3);
    EXPECT_EQ(LossStreak::At(3), 1);
}

}  // namespace
