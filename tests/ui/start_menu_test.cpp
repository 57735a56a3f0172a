#include "flow/flow_fixture.h"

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

}  // namespace
