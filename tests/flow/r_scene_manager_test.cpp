/*
 * Runs the scene manager through whole game flows and checks which level scenes end up loaded and
 * which progression events are reported. A level scene is loaded beside the main scene, and a
 * request shows its result only some frames later, so the tests run frames between an action and
 * its check. Where a test needs a certain level, it stores the progress before the main scene
 * starts, because the manager picks its level as it is created. The count of builds tells a
 * reloaded scene from one that simply stayed.
 */
#include "flow/flow_fixture.h"

#include <set>

#include "flow/InGameButtons.h"
#include "flow/Level.h"
#include "toolkit/ShowFPS.h"
#include "ui/FailMenu.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"
#include "ui/WinMenu.h"

namespace {

class SceneManagerFlow : public FlowTest {
protected:
    // The instance is looked up on each call because reloading the main scene replaces the
    // manager; a kept reference would outlive it.
    RSceneManager& Manager() { return *RSceneManager::Instance(); }
    // Needs a level in play. The twenty frames let the win menu open so that its button can be
    // tapped, and the last three let the old level scene go and the new one be built.
    void NextLevelFromWinMenu() {
        GameMonitor::Instance()->Win();
        Frames(20);
        Tap("NextLevelButton");
        Frames(3);
    }
};

TEST_F(SceneManagerFlow, LoadingMainRequestsTheLevelAtOnceAndStartsTheUiOnTheFirstFrame) {
    // Loading without running a frame exposes the state between creation and the first frame.
    engine.LoadSceneNow("Main");
    // Creation only: the level load's first part has run and asked for the scene.
    EXPECT_TRUE(log.Contains("1_________1"));
    EXPECT_TRUE(log.Contains("next scene name: Level1"));
    EXPECT_EQ(Manager().NextSceneName(), "Level1");
    EXPECT_EQ(Manager().LoadedLevel(), std::optional<std::string>("Level1"));
    EXPECT_FALSE(Scenes::IsLoaded("Level1")) << "an additive load is built on a later frame";
    // The start is reported with the request, before the level scene exists.
    EXPECT_EQ(ProgressionEvents(), std::vector<std::string>{"Start 1"});
    EXPECT_TRUE(log.Contains("2_________1"));
    EXPECT_EQ(ShowFPS::CustomValues().at("NextSceneName: ").value, "Level1");
    EXPECT_EQ(ShowFPS::CustomValues().at("If define in enum, nextscenename: ").value, "Level1");
    EXPECT_EQ(ShowFPS::CustomValues().at("After start curutinu").duration, 100.0f);

    LevelSystem* chooser = FindComponent<LevelSystem>();
    for (auto& group : chooser->groups) {
        // A weight of 4 set after the level was requested shows that the reset comes with the
        // first frame, later than the first choice of a level.
        for (auto& item : *group.levels) item.probability = 4.0f;
    }
    Frames(1);
    EXPECT_TRUE(Scenes::IsLoaded("Level1"));
    for (auto& group : chooser->groups) {
        for (auto& item : *group.levels) EXPECT_EQ(item.probability, 1.0f) << item.level;
    }
    UIcontroller* ui = UIcontroller::Instance();
    for (IMenu* menu : ui->Menus()) EXPECT_FALSE(menu->IsOpened());
    EXPECT_EQ(ui->Menus().size(), 3u);
    EXPECT_TRUE(Shown("InGameUI"));
    EXPECT_FALSE(Shown("BackGround"));
    EXPECT_EQ(ui->InGameUI()->Progressbar()->Value(), 0.0f);
    EXPECT_EQ(Find("LevelText")->GetComponent<TextLabel>()->Text(), "1");
    EXPECT_EQ(Find("NextLevelText")->GetComponent<TextLabel>()->Text(), "2");
}

TEST_F(SceneManagerFlow, TheNextLevelButtonSwapsTheLevelSceneAndReportsTheStart) {
    StoreProgress(5, 5);
    StartMain();
    ASSERT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level5"});
    NextLevelFromWinMenu();
    // The win raised the stored level to 6, and the index is one less. The chooser's first group
    // then takes position 5 − 1 = 4, which holds Level6.
    EXPECT_EQ(Manager().LevelEnumIndex(), 5);
    EXPECT_EQ(Manager().LoadedLevel(), std::optional<std::string>("Level6")) << "the chooser's first group";
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level6"});
    EXPECT_EQ(ShowFPS::CustomValues().at("If not define in enum, nextscenename: ").value, "Level6");
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 5", "Complete 5 0", "Start 6"}));
    EXPECT_FALSE(GameMonitor::Instance()->IsGameEnded());
    EXPECT_EQ(Find("LevelText")->GetComponent<TextLabel>()->Text(), "6");
    EXPECT_EQ(Find("NextLevelText")->GetComponent<TextLabel>()->Text(), "7");
}

TEST_F(SceneManagerFlow, ALossAndRestartLoadTheSameSceneAgainWithoutAStartEvent) {
    StoreProgress(8, 8);
    StartMain();
    ASSERT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level8"});
    GameMonitor::Instance()->Fail();
    Frames(20);
    ASSERT_TRUE(UIcontroller::Instance()->FailMenu()->IsOpened());
    Tap("TryAgainButton");
    EXPECT_TRUE(UIcontroller::Instance()->FailMenu()->IsOpened()) << "open until the level load resets the monitor";
    Frames(3);
    EXPECT_FALSE(UIcontroller::Instance()->FailMenu()->IsOpened()) << "the wait for the scene resets the monitor";
    EXPECT_FALSE(GameMonitor::Instance()->IsGameEnded());
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level8"});
    // The scene name is the same before and after, so only the second build proves that the level
    // was loaded again.
    EXPECT_EQ(builds["Level8"], 2);
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 8", "Fail 8 0"}));

    // The next win's next level reports a start again.
    NextLevelFromWinMenu();
    EXPECT_EQ(ProgressionEvents().back(), "Start 9");
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level9"});
}

TEST_F(SceneManagerFlow, TheHudsRestartButtonReloadsTheLevel) {
    StoreProgress(2, 2);
    StartMain();
    Tap("RestartButton");
    Frames(3);
    EXPECT_EQ(builds["Level2"], 2);
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level2"});
    // A restart repeats the level without reporting another start.
    EXPECT_EQ(ProgressionEvents(), std::vector<std::string>{"Start 2"});
}

TEST_F(SceneManagerFlow, ARequestWhileALoadWaitsForItsSceneLoadsNoSecondCopy) {
    StoreProgress(3, 3);
    StartMain();
    Manager().ReloadGame();
    // No frame runs between the two calls, so the second arrives while the first still waits. The
    // two builds are the original and one reload.
    Manager().ReloadGame();
    Frames(4);
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level3"});
    EXPECT_EQ(builds["Level3"], 2);
    EXPECT_TRUE(log.Contains("A level load is already under way; the restart is ignored", LogLevel::Warning));

    // Next level pressed twice before the scene is in.
    GameMonitor::Instance()->Win();
    WinMenu* menu = UIcontroller::Instance()->WinMenu();
    // The menu is called directly, since both presses must land before any frame runs. The win had
    // already moved the stored level from 3 to 4, and the second press must not load Level4 again.
    menu->NextLevel();
    menu->NextLevel();
    Frames(4);
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level4"});
    EXPECT_EQ(builds["Level4"], 1);
    EXPECT_TRUE(log.Contains("A level load is already under way; the new request is ignored", LogLevel::Warning));
    EXPECT_EQ(ProgressionEvents().back(), "Start 4");
}

TEST_F(SceneManagerFlow, AnUnknownLevelSceneEndsTheLoadWithoutWaitingForever) {
    StartMain();
    LevelSystem* chooser = FindComponent<LevelSystem>();
    (*chooser->groups[0].levels)[4].level = "NoSuchLevel";
    // Level 6 asks the chooser for index 5, which is position 4 of the first group: the name just
    // replaced by one that has no scene.
    StoreProgress(6, 6);
    RSceneManager& manager = Manager();
    // Starting the load directly leaves out the win menu, so the stored level stays at 6.
    manager.StartRoutine(manager.LoadAppropriateScene());
    Frames(5);
    EXPECT_EQ(manager.LoadedLevel(), std::optional<std::string>("Level1")) << "nothing is remembered for it";
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level1"}) << "the level on screen stays";
    // If this stayed true, later requests would be turned away as already under way.
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_EQ(ProgressionEvents(), std::vector<std::string>{"Start 1"});
}

TEST_F(SceneManagerFlow, AChooserThatCannotNameASceneEndsTheLoadAtTheChoice) {
    StartMain();
    FindComponent<LevelSystem>()->groups.clear();
    StoreProgress(6, 6);
    // The win raises the level from 6 to 7, which is why the error below speaks of index 6.
    GameMonitor::Instance()->Win();
    Frames(20);
    Tap("NextLevelButton");
    Frames(3);
    EXPECT_TRUE(log.Contains("Level chooser: level index 6: no level group covers it", LogLevel::Error));
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level1"});
    EXPECT_FALSE(RSceneManager::Instance()->IsLoading());
}

TEST_F(SceneManagerFlow, DebugStartAndNoLoadAreHonouredAtCreation) {
    struct Case {
        bool debug;
        bool loadLevel;
        int debugLevel;
        std::vector<std::string> levels;
        int stored;
    };
    // The debug start writes 12 as both the level and the highest level, as otherwise the clamp
    // would read it back lower. The second case runs on that stored progress, so its debug level 3
    // must leave 12 in place.
    const Case cases[] = {
        {true, true, 12, {"Level12"}, 12},
        {false, false, 3, {}, 12},  // no debug start: the stored progress stays
    };
    for (const Case& c : cases) {
        Scenes::Register("DebugMain", [&](Scene& scene) {
            auto* manager = scene.CreateObject("Manager")->AddComponent<RSceneManager>();
            // The fields are set while the scene is being built, before the manager's creation
            // step reads them. The lambda captures the case by reference, which holds because the
            // scene is loaded within the same turn of the loop.
            manager->DEBUG_ = c.debug;
            manager->LOAD_LEVEL_ = c.loadLevel;
            manager->_debugLevel = c.debugLevel;
            auto* chooser = scene.CreateObject("Chooser")->AddComponent<LevelSystem>();
            chooser->groups = LoadLevelGroups();
            manager->SetRandomLevelSelector(chooser);
        });
        engine.LoadSceneNow("DebugMain");
        Frames(3);
        EXPECT_EQ(LoadedLevelScenes(), c.levels) << "debug " << c.debug;
        EXPECT_EQ(PlayerPrefsWrapper::Level(), c.stored);
        EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), c.stored);
    }
}

TEST_F(SceneManagerFlow, LevelsFromSixOnFollowTheGroupsAndWeightsStartAfreshWithEachMain) {
    // Past the levels played in order, the game's weighted group picks among its candidates.
    std::vector<LevelSystem::GroupItem> groups = LoadLevelGroups();
    ASSERT_TRUE(groups.back().randomSelection);
    std::set<std::string> candidates;
    for (const auto& item : *groups.back().levels) candidates.insert(item.level);
    const size_t n = candidates.size();
    ASSERT_GE(n, 3u);
    // One above the lower range, because the chooser is asked for the stored level minus one. The
    // highest level of 1000 keeps the clamp out of the way as the wins add up.
    StoreProgress(groups.back().lowerRange + 1, 1000);
    StartMain();
    std::vector<std::string> picks{*Manager().LoadedLevel()};
    // Together with the first pick this gives 2n picks, so three candidates make six.
    for (size_t i = 0; i < 2 * n - 1; ++i) {
        NextLevelFromWinMenu();
        picks.push_back(*Manager().LoadedLevel());
    }
    // After the main scene's first pick the weights were reset, so that pick may come again once;
    // from then on the candidates come up in turn.
    std::map<std::string, int> second;
    // Picks 1 to n are the first n after the reset, so each candidate must appear exactly once
    // among them.
    for (size_t i = 1; i <= n; ++i) ++second[picks[i]];
    EXPECT_EQ(second.size(), n);
    // Starts at 2 because pick 1 may equal pick 0, whose lowered weight the reset wiped out.
    for (size_t i = 2; i < picks.size(); ++i) EXPECT_NE(picks[i], picks[i - 1]) << "pick " << i;
    for (const std::string& p : picks) EXPECT_EQ(candidates.count(p), 1u) << p;
}

TEST_F(SceneManagerFlow, TheInGameLevelButtonsStepTheStoredLevelAndReloadMain) {
    StoreProgress(4, 4);
    StartMain();
    SceneObject* holder = SceneObject::Create("Buttons");
    InGameButtons* buttons = holder->AddComponent<InGameButtons>();
    buttons->NextLevel();
    // The raw value goes up to 5 while the highest level reached stays 4, so the reload below
    // reads 4.
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 5);
    Frames(3);
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level4"}) << "level 5 reads back as 4";
    EXPECT_EQ(Level::CurrentLevel(), nullptr);

    // The first holder went with the main scene it was created in, so the buttons are made anew.
    holder = SceneObject::Create("Buttons");
    holder->AddComponent<InGameButtons>()->PreviousLevel();
    Frames(3);
    // The step down starts from the level as read, 4, and not from the raw 5, which would have
    // given Level4.
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level3"});
    // Unlike a restart, each reload of the main scene reports a start, even for the same level.
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 4", "Start 4", "Start 3"}));
}

TEST_F(SceneManagerFlow, ObjectsMovedIntoTheLevelSceneGoWithIt) {
    StoreProgress(2, 2);
    StartMain();
    SceneObject* crate = SceneObject::Create("Crate");
    Manager().MoveObjectToCurrentScene(crate);
    EXPECT_EQ(crate->GetScene()->Name(), "Level2");
    Tap("RestartButton");
    Frames(3);
    EXPECT_EQ(Find("Crate"), nullptr) << "unloaded with the level scene it was moved into";

    // Reloading the main scene starts afresh: a new manager, the level loaded with a start event.
    Manager().ReloadMainScene();
    Frames(3);
    // One build each for the start, the restart and the main scene's reload; only the first and
    // the last reported a start.
    EXPECT_EQ(builds["Level2"], 3);
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 2", "Start 2"}));
}

TEST_F(SceneManagerFlow, RestartAsTheFirstLoadStillBringsALevel) {
    Scenes::Register("QuietMain", [](Scene& scene) {
        auto* manager = scene.CreateObject("Manager")->AddComponent<RSceneManager>();
        // With level loading off, the manager exists but no level scene does, which is the state
        // both calls below must cope with.
        manager->LOAD_LEVEL_ = false;
    });
    StoreProgress(2, 2);
    engine.LoadSceneNow("QuietMain");
    SceneObject* crate = SceneObject::Create("Crate");
    Manager().MoveObjectToCurrentScene(crate);
    // A refused move leaves the object in the scene where it was created.
    EXPECT_EQ(crate->GetScene()->Name(), "QuietMain");
    EXPECT_TRUE(log.Contains("MoveObjectToCurrentScene: no level scene is loaded to move the object into",
                             LogLevel::Error));
    // With no level scene to reload, the restart falls back to the stored level, which needs no
    // chooser here.
    Manager().ReloadGame();
    Frames(3);
    EXPECT_EQ(LoadedLevelScenes(), std::vector<std::string>{"Level2"});
    EXPECT_TRUE(log.Contains("Restart with no level scene loaded yet: loading the level for the stored level",
                             LogLevel::Warning));
}

}  // namespace
