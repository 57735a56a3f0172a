#include "flow/flow_fixture.h"

#include "content/audio_content.h"
#include "engine/storage/stored_settings_access.h"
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
    // The notice line as the player reads it: empty while its card is hidden.
    static std::string Notice() {
        return FlowTest::Shown("NoticeCard") ? Find("NoticeText")->GetComponent<TextLabel>()->Text() : "";
    }
    void Report(ProgressKeeping keeping, bool newBuild, bool filesPutAside = false) {
        engine.SetPageReport({keeping, newBuild, filesPutAside});
    }
};

constexpr const char* kUnreadable = "Some saved progress could not be read and was put aside.";
constexpr const char* kNotKept = "Progress cannot be saved here: it lasts until the game closes.";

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
    // The highest level reached is 6, so the label stays within 1 to 6 while the stored value may
    // step one outside. Each button counts from the clamped level, not the raw one: after 7 is
    // stored, a decrease gives 6 - 1 = 5, and after 0 is stored, an increase gives 1 + 1 = 2.
    const Step steps[] = {
        {"IncreaseLevelButton", 5, "5"}, {"IncreaseLevelButton", 6, "6"}, {"IncreaseLevelButton", 7, "6"},
        {"DecreaseLevelButton", 5, "5"}, {"ResetProgressButton", 1, "1"}, {"DecreaseLevelButton", 0, "1"},
        {"IncreaseLevelButton", 2, "2"},
    };
    for (const Step& s : steps) {
        Tap(s.button);
        // The default of -99 tells a missing entry from a real value, since 0 can be stored here.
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
    // Mute and haptics are global and would still be off from the taps above. Turning them back on
    // means that only the reopened menu, reading the stored choice, can silence them again.
    AudioListener::SetMuted(false);
    Haptics::SetEnabled(true);
    engine.LoadSceneNow("StartMenuScene");
    Frames(2);
    EXPECT_TRUE(AudioListener::Muted());
    EXPECT_FALSE(Haptics::Enabled());
    EXPECT_FALSE(isOn("SoundToggle"));
    EXPECT_FALSE(isOn("VibrationToggle"));

    // Switching back on must write 1 over the stored 0 and take effect at once, without reopening
    // the scene.
    Tap("SoundToggle");
    Tap("VibrationToggle");
    EXPECT_EQ(StoredSettings::GetInt("SoundOn", -1), 1);
    EXPECT_FALSE(AudioListener::Muted());
    EXPECT_TRUE(Haptics::Enabled());
}

// A damaged settings file is put aside as the game opens it: the first start menu says so, and
// neither a later visit to the menu nor the next run says it again.
TEST_F(StartMenu, ADamagedSettingsFileIsToldOnceOnTheStartMenu) {
    StoreProgress(4, 4);
    StoredSettings::Reopen();
    {
        std::ofstream damaged(folder.File("settings.db"), std::ios::binary | std::ios::trunc);
        damaged << std::string(4096, 'x');
    }
    Open();
    EXPECT_EQ(Notice(), kUnreadable);
    EXPECT_FALSE(FlowTest::Shown("NewBuildCard")) << "the desktop has no newer build to offer";
    Frames(30);
    EXPECT_EQ(Notice(), kUnreadable) << "the line stays while the menu is up";

    Tap("PlayButton");
    Frames(3);
    Open();
    EXPECT_EQ(Notice(), "") << "told again on the next start menu of the run";
    StoredSettings::Reopen();
    Open();
    EXPECT_EQ(Notice(), "") << "told again in the next run";
    EXPECT_TRUE(stored_settings::Keeps()) << "the fresh file keeps what is stored from now on";
}

// What the page reports (or a desktop whose disk refuses writes) reads as one line; a mishap and a
// device that keeps nothing are both said.
TEST_F(StartMenu, TheNoticeLineSaysWhatIsWrongWithTheSavedData) {
    struct Case {
        const char* what;
        ProgressKeeping keeping;
        bool filesPutAside;
        bool fullDisk;
        std::string line;
    };
    const Case cases[] = {
        {"a browser that keeps the progress for good", ProgressKeeping::ForGood, false, false, ""},
        {"a browser that may clear it", ProgressKeeping::MayBeCleared, false, false, ""},
        {"stored files put aside by the page", ProgressKeeping::MayBeCleared, true, false, kUnreadable},
        {"a browser that refuses storage", ProgressKeeping::NotKept, false, false, kNotKept},
        {"both", ProgressKeeping::NotKept, true, false,
         "Some saved progress could not be read, and progress cannot be saved here."},
        {"a full disk on the desktop", ProgressKeeping::OnDisk, false, true, kNotKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredSettings::Reopen();
        if (c.fullDisk) {
            stored_settings::LimitPages(1);
            StoredSettings::SetString("Filler", std::string(64 * 1024, 'f'));
        }
        Report(c.keeping, false, c.filesPutAside);
        Open();
        EXPECT_EQ(Notice(), c.line);
        if (c.line.empty()) continue;
        RectTransform* box = RectTransform::Of(*Find("NoticeText"));
        const TextLabel* label = Find("NoticeText")->GetComponent<TextLabel>();
        EXPECT_TRUE(label->Wrapping()) << "the line runs off its card's sides";
        EXPECT_LE(label->PreferredHeight(), box->Size().y) << "the line runs out of its card";
    }
}

// The page tells the game of a newer build at any time: the start menu offers it as soon as it is
// known, a tap asks the page to restart into it, and a level never shows the offer.
TEST_F(StartMenu, ANewerBuildIsOfferedOnTheStartMenuOnly) {
    Report(ProgressKeeping::MayBeCleared, false);
    Open();
    EXPECT_FALSE(FlowTest::Shown("NewBuildCard"));
    Report(ProgressKeeping::MayBeCleared, true);
    Frames(1);
    ASSERT_TRUE(FlowTest::Shown("NewBuildButton")) << "the offer waits while the menu is up";
    EXPECT_EQ(Find("NewBuildText")->GetComponent<TextLabel>()->Text(), "A new version is ready");
    EXPECT_EQ(Notice(), "") << "a new build is no mishap";
    Tap("NewBuildButton");
    EXPECT_EQ(engine.NewBuildRequests(), 1);

    Report(ProgressKeeping::MayBeCleared, false);
    Frames(1);
    EXPECT_FALSE(FlowTest::Shown("NewBuildCard"));
    Tap("PlayButton");
    Frames(3);
    Report(ProgressKeeping::MayBeCleared, true);
    Frames(5);
    EXPECT_FALSE(FlowTest::Shown("NewBuildButton")) << "offered in a level";
    Open();
    EXPECT_TRUE(FlowTest::Shown("NewBuildButton"));
}

}  // namespace
