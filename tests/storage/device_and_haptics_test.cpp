/*
 * Checks the device id kept in the data folder, the fixed facts about the build, and the record of
 * haptic impacts. The id tests use the folder as the device: making another TempDataFolder stands
 * for another device, while setting the same path again stands for a later run. Haptics state
 * belongs to the whole process, so its test clears the record before it starts, then empties it
 * and removes its output callback at the end.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/storage/haptics_output.h"
#include "platform/device.h"
#include "platform/haptics.h"
#include "temp_data_folder.h"

namespace {
bool LooksLikeDeviceId(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id) {
        // An id is 32 lowercase hex digits. isxdigit accepts A to F as well, so capitals are ruled
        // out separately, and the cast is needed because these functions are undefined for
        // negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
}  // namespace

TEST(Device, TheIdIsMadeOnceAndIsTheSameOnEveryLaterRun) {
    TempDataFolder folder;
    std::string id = Device::UniqueIdentifier();
    EXPECT_TRUE(LooksLikeDeviceId(id)) << id;
    std::string stored;
    ASSERT_TRUE(Files::ReadAll(folder.File("device_id"), stored));
    EXPECT_EQ(Trimmed(stored), id);

    DataFolder::SetPath(folder.Path());   // a new run on the same device
    EXPECT_EQ(Device::UniqueIdentifier(), id);

    TempDataFolder otherDevice;
    EXPECT_NE(Device::UniqueIdentifier(), id) << "made at random, not from the game's seed";
}

TEST(Device, ADamagedIdFileIsReplacedWithOneErrorLine) {
    // In turn: nothing, plain text, 31 digits, 32 digits in capitals and 33 digits. The last three
    // each miss the accepted form by one property.
    for (const char* content : {"", "not an id", "0123456789abcdef0123456789abcde", "0123456789ABCDEF0123456789ABCDEF",
                                "0123456789abcdef0123456789abcdef0"}) {
        TempDataFolder folder;
        ASSERT_TRUE(Files::WriteAtomic(folder.File("device_id"), content));
        LogCapture log;
        std::string id = Device::UniqueIdentifier();
        EXPECT_TRUE(LooksLikeDeviceId(id)) << content;
        EXPECT_TRUE(HasLine(log, "Device id: '" + folder.File("device_id") + "' holds no device id", LogLevel::Error))
            << content;
        std::string stored;
        Files::ReadAll(folder.File("device_id"), stored);
        // The replacement must also reach the file, or the next run would find the damage again
        // and make yet another id.
        EXPECT_EQ(Trimmed(stored), id);
    }
}

TEST(Device, AFolderThatRefusesWritesStillGivesOneIdForTheRun) {
    TempDataFolder folder;
    ReadOnlyFolder readOnly(folder.Path());
    // Where the folder stays writable the id would simply be stored, and the error expected below
    // would not appear.
    if (!readOnly.Active()) GTEST_SKIP() << "this file system cannot make a folder read-only";
    LogCapture log;
    std::string id = Device::UniqueIdentifier();
    EXPECT_TRUE(LooksLikeDeviceId(id));
    // Nothing could be stored, so the second call can only agree with the first if the id is
    // remembered in memory.
    EXPECT_EQ(Device::UniqueIdentifier(), id);
    EXPECT_TRUE(HasLine(log, "the id holds for this run only", LogLevel::Error));
}

TEST(AppInfo, NamesTheBuildAndThePlatform) {
    EXPECT_EQ(AppInfo::Version(), CONVOY_VERSION);
    EXPECT_EQ(AppInfo::PlatformName(), "Linux");
    EXPECT_EQ(AppInfo::Platform(), RuntimePlatform::Linux);
    EXPECT_EQ(AppInfo::Identifier(), "game.convoy");
}

TEST(Haptics, ImpactsAreRecordedWithTheirFrameAndReachTheOutputUnlessSwitchedOff) {
    Engine engine;
    haptics::ClearPlayed();
    std::vector<HapticImpact> rumbled;
    haptics::SetOutput([&](HapticImpact impact) { rumbled.push_back(impact); });

    engine.RunFrames(3);
    Haptics::Light();
    engine.RunFrames(2);
    Haptics::Medium();
    Haptics::SetEnabled(false);
    Haptics::Medium();
    Haptics::Light();
    EXPECT_FALSE(Haptics::Enabled());
    Haptics::SetEnabled(true);
    Haptics::Light();

    const auto& played = haptics::Played();
    // Five impacts are asked for, but the two made while haptics are off are neither recorded nor
    // passed on, which leaves three.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].impact, HapticImpact::Light);
    EXPECT_EQ(played[1].impact, HapticImpact::Medium);
    // Two frames run between the first two impacts. The difference is checked and not the frame
    // numbers, so the test does not depend on where counting starts.
    EXPECT_EQ(played[1].frame - played[0].frame, 2);
    EXPECT_EQ(played[2].impact, HapticImpact::Light);
    EXPECT_EQ(rumbled, (std::vector<HapticImpact>{HapticImpact::Light, HapticImpact::Medium, HapticImpact::Light}));

    // The callback refers to the local `rumbled`, so it has to be removed before that vector goes
    // out of scope.
    haptics::SetOutput(nullptr);
    haptics::ClearPlayed();
}
