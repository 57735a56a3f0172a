/*
 * Checks the stored progress values against a fresh temporary folder for each test. The level is
 * written as given and limited only when read, to between 1 and the highest level reached, while
 * the highest level and the diamonds come back unchanged.
 */
#include <gtest/gtest.h>

#include "platform/stored_settings.h"
#include "storage/PlayerPrefsWrapper.h"
#include "storage/temp_data_folder.h"

namespace {

class ProgressKeys : public ::testing::Test {
protected:
    TempDataFolder folder;
};

TEST_F(ProgressKeys, AFreshInstallStartsAtLevelOneWithNoDiamonds) {
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 1);
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 1);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 0);
    EXPECT_FALSE(StoredSettings::HasKey("Level")) << "reading writes nothing";
}

TEST_F(ProgressKeys, LevelIsStoredRawAndReadThroughItsClamp) {
    struct Case {
        int stored;
        int maxReached;
        int reads;
    };
    // The lower limit wins when the two conflict: with a highest level of 0, a stored 6 reads as
    // 1, not 0.
    const Case cases[] = {
        {7, 4, 4},    // above the highest level reached
        {7, 9, 7},
        {0, 5, 1},    // below 1
        {-3, 5, 1},
        {6, 0, 1},    // a highest level below 1 makes every read 1
        {3, -2, 1},
        {5, 5, 5},
    };
    for (const Case& c : cases) {
        PlayerPrefsWrapper::SetMaxLevelReached(c.maxReached);
        PlayerPrefsWrapper::SetLevel(c.stored);
        EXPECT_EQ(PlayerPrefsWrapper::Level(), c.reads) << "stored " << c.stored << ", highest " << c.maxReached;
        // This reads the key past the wrapper's clamp; the fallback 999 would show up if the key
        // were missing.
        EXPECT_EQ(StoredSettings::GetInt("Level", 999), c.stored) << "the raw value stays stored";
        EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), c.maxReached) << "not clamped";
    }
}

TEST_F(ProgressKeys, ValuesOutliveTheRun) {
    PlayerPrefsWrapper::SetMaxLevelReached(9);
    PlayerPrefsWrapper::SetLevel(8);
    PlayerPrefsWrapper::SetDiamonds(-4);
    // Reopening drops what is held in memory, so the values below must come from what was saved.
    StoredSettings::Reopen();
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 8);
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 9);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), -4) << "diamonds are not clamped";
    EXPECT_EQ(StoredSettings::GetInt("Diamonds", 0), -4);
}

}  // namespace
