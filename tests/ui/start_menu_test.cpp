#include "flow/flow_fixture.h"

#include "content/audio_content.h"
#include "platform/audio.h"
#include "platform/haptics.h"

namespace {

class StartMenu : public FlowTest {
protected:
    void Open() {
        engine.LoadSceneNow("StartMenuScene");
        Frames(2);
    }
    static std::string Shown() { return Find("LevelNumberText")->GetComponent<TextLabel>()->Text(); }
};

TEST_F(StartMenu, ShowsTheStoredLevelAndPlayStartsIt) {
    StoreProgress(3, 5);
    Open();
    EXPECT_EQ(Shown(), "3");
    Tap("PlayButton");
    Frames(3);
    EXPECT_TRUE(Scenes::IsLoaded("Main"));
    EXPECT_FALSE(Scenes::IsLoaded("StartMenuScene"));
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level3"});
}

TEST_F(StartMenu, TheLevelButtonsStoreRawValuesAndShowThemClamped) {
    struct Step {
        const char* button;
        int stored;
        std::string shown;
    };
    StoreProgress(4, 6);
    Open();
    const Step steps[] = {
        {"IncreaseLevelButton", 5, "5"}, {"IncreaseLevelButton", 6, "6"}, {"IncreaseLevelButton", 7, "6"},
        {"DecreaseLevelButton", 5, "5"}, {"ResetProgressButton", 1, "1"}, {"DecreaseLevelButton", 0, "1"},
        {"IncreaseLevelButton", 2, "2"},
    };
    for (const Step& s : steps) {
        Tap(s.button);
        EXPECT_EQ(StoredSettings::GetInt("Level", -99), s.stored) << s.button;
        EXPECT_EQ(Shown(), s.shown) << s.button;
    }
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 6) << "only the level changes";
}

TEST_F(StartMenu, ThePlayerSeesNoLevelPickerWithoutTheDebugSwitch) {
    engine.SetDebugControls(false);
    Open();
    EXPECT_TRUE(FlowTest::Shown("PlayButton"));
    for (const char* button : {"IncreaseLevelButton", "DecreaseLevelButton", "ResetProgressButton"}) {
        EXPECT_EQ(Find(button), nullptr) << button;
    }
}

TEST_F(StartMenu, QuittingAndStartingAgainResumesAtTheStoredLevel) {
    Open();
    Tap("PlayButton");
    Frames(3);
    GameMonitor::Instance()->Win();
    Frames(20);
    Tap("NextLevelButton");
    Frames(3);
    ASSERT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level2"});

    // A new run on the same data folder.
    StoredSettings::Reopen();
    engine.LoadSceneNow("StartMenuScene");
    Frames(2);
    EXPECT_EQ(Shown(), "2");
    Tap("PlayButton");
    Frames(3);
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level2"});
}

// The sound and vibration switches keep the player's choice across runs, show it when the menu
// opens, and the game's audio and haptics follow it from the start of a run.
TEST_F(StartMenu, SoundAndVibrationSwitchesAreKeptAndHonoured) {
    RegisterAudioContent();
    Open();
    auto isOn = [](const char* name) { return Find(name)->GetComponent<Toggle>()->IsOn(); };
    EXPECT_TRUE(isOn("SoundToggle"));
    EXPECT_TRUE(isOn("VibrationToggle"));
    EXPECT_FALSE(AudioListener::Muted());

    Tap("SoundToggle");
    Tap("VibrationToggle");
    EXPECT_EQ(StoredSettings::GetInt("SoundOn", -1), 0);
    EXPECT_EQ(StoredSettings::GetInt("VibrationOn", -1), 0);
    EXPECT_TRUE(AudioListener::Muted());
    EXPECT_FALSE(Haptics::Enabled());

    // A new run on the same data folder starts silent, with both switches shown off.
    StoredSettings::Reopen();
    AudioListener::SetMuted(false);
    Haptics::SetEnabled(true);
    engine.LoadSceneNow("StartMenuScene");
    Frames(2);
    EXPECT_TRUE(AudioListener::Muted());
    EXPECT_FALSE(Haptics::Enabled());
    EXPECT_FALSE(isOn("SoundToggle"));
    EXPECT_FALSE(isOn("VibrationToggle"));

    Tap("SoundToggle");
    Tap("VibrationToggle");
    EXPECT_EQ(StoredSettings::GetInt("SoundOn", -1), 1);
    EXPECT_FALSE(AudioListener::Muted());
    EXPECT_TRUE(Haptics::Enabled());
}

}  // namespace
