/*
 * Plays the main scene under the game monitor and checks what wins, losses, pauses, reloads and
 * debug keys leave behind. A test that needs progress stores the level and its ceiling before
 * starting the scene, because the start event and the later level arithmetic come from those
 * stored values. It then acts through the monitor or a key press and compares four traces of the
 * same act: the monitor's flags, the stored keys, the open menus and the ordered progression
 * events.
 */
#include "flow/flow_fixture.h"

#include "ui/FailMenu.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"
#include "ui/WinMenu.h"

namespace {

// Both accessors look the instance up on each call and dereference it, so tests use them only once
// a scene is running.
class GameMonitorFlow : public FlowTest {
protected:
    GameMonitor& Monitor() { return *GameMonitor::Instance(); }
    UIcontroller& Ui() { return *UIcontroller::Instance(); }
};

TEST_F(GameMonitorFlow, FirstFrameSetsTimeScaleAndLogsTheStoredLevel) {
    // Starting from a stopped clock means the 1.0 below can only come from the start itself.
    Time::SetTimeScale(0);
    StartMain();
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(log.Count("CURRENT LEVEL: 1"), 1);
    EXPECT_FALSE(Monitor().IsGameEnded());
    EXPECT_FALSE(Monitor().IsGameWinned());
    EXPECT_FALSE(Monitor().IsOnPause());
}

TEST_F(GameMonitorFlow, AWinReportsAdvancesBothLevelsFiresConfettiAndShowsTheWinMenu) {
    StoreProgress(3, 3);
    StartMain();
    Monitor().Win();
    EXPECT_TRUE(Monitor().IsGameEnded());
    EXPECT_TRUE(Monitor().IsGameWinned());
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 4);
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 4);
    EXPECT_TRUE(Ui().WinMenu()->IsOpened());
    // The completion names level 3, the one just won, although the stored level is already 4.
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 3", "Complete 3 0"}));

    // What is stored survives the run.
    StoredSettings::Reopen();
    // The fallback of 0 makes a key that was never stored fail here.
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 4);
    EXPECT_EQ(StoredSettings::GetInt("MaxLevelReached", 0), 4);
}

TEST_F(GameMonitorFlow, AWinRaisesTheCeilingBeforeTheLevelReadsThroughIt) {
    // A level stored above its ceiling: the level read after the ceiling rises is the one raised.
    StoreProgress(5, 3);
    StartMain();
    // The ceiling goes from 3 to 4 first, so the stored 5 reads as 4 and is raised to 5. Read
    // before that, it would count as 3 and be stored as 4.
    Monitor().Win();
    std::string db = folder.File("settings.db");
    // The inner ORDER BY fixes the order of the joined pairs, so the text can be compared whole.
    EXPECT_EQ(RunCommand("sqlite3 '" + db + "' \"SELECT group_concat(key || '=' || value, ' ') FROM "
                         "(SELECT * FROM settings WHERE key LIKE '%Level%' ORDER BY key)\""),
              "Level=5 MaxLevelReached=4")
        << "what another reader of the file sees once the win has stored its keys";
    // The stored 5 is still read through the ceiling of 4.
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 4);
}

TEST_F(GameMonitorFlow, AWinStoresBothProgressKeysInOneTransaction) {
    StoreProgress(3, 3);
    StartMain();
    std::string db = folder.File("settings.db");
    // Emptying the write-ahead log first leaves only the win's commits to count. The first column
    // is SQLite's busy flag, and 0 means nothing blocked the checkpoint.
    ASSERT_EQ(RunCommand("sqlite3 '" + db + "' 'PRAGMA wal_checkpoint(TRUNCATE)' | cut -d'|' -f1"), "0");
    ASSERT_EQ(CommitsInLog(db), 0);
    Monitor().Win();
    EXPECT_EQ(CommitsInLog(db), 1) << "a kill between two commits would leave the level and its ceiling apart";
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 4);
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 4);
}

TEST_F(GameMonitorFlow, EveryWinRunsInFullAndALossAfterAnEndChangesNothing) {
    StoreProgress(2, 2);
    StartMain();
    // The second press wins again although the game has already ended: 2 becomes 3, then 4, with
    // one completion event for each.
    PressKey(Key::W);
    PressKey(Key::W);
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 4);
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 4);

    Monitor().Fail();
    Monitor().Fail();
    EXPECT_TRUE(Monitor().IsGameWinned());
    EXPECT_FALSE(Ui().FailMenu()->IsOpened());
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 2", "Complete 2 0", "Complete 3 0"}));
}

TEST_F(GameMonitorFlow, ALossIsReportedOnceAndAWinAfterItIsHonoured) {
    StoreProgress(5, 5);
    StartMain();
    Monitor().Fail();
    EXPECT_TRUE(Monitor().IsGameEnded());
    EXPECT_FALSE(Monitor().IsGameWinned());
    EXPECT_TRUE(Ui().FailMenu()->IsOpened());
    // This repeat adds no event, which is why the list below holds a single "Fail 5 0".
    Monitor().Fail();
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 5) << "a loss keeps the level";

    Monitor().Win();
    EXPECT_TRUE(Monitor().IsGameWinned());
    EXPECT_FALSE(Ui().FailMenu()->IsOpened());
    EXPECT_TRUE(Ui().WinMenu()->IsOpened());
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 6);
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 5", "Fail 5 0", "Complete 5 0"}));
}

TEST_F(GameMonitorFlow, SpaceStoresLevelOneAndKeepsTheHighestLevel) {
    StoreProgress(9, 9);
    StartMain();
    PressKey(Key::Space);
    // Read straight from the store, since the wrapper's level passes through the ceiling.
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 1);
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 9);
    EXPECT_TRUE(log.Contains("Level prefs reloaded, now current level is: 1"));
}

TEST_F(GameMonitorFlow, WithoutTheDebugSwitchWAndSpaceLeaveTheLevelAlone) {
    engine.SetDebugControls(false);
    StoreProgress(3, 3);
    StartMain();
    PressKey(Key::W);
    PressKey(Key::Space);
    EXPECT_FALSE(Monitor().IsGameEnded());
    // A working Space would have stored 1 here, and a working W would have raised the ceiling to
    // 4.
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 3);
    EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 3);
}

TEST_F(GameMonitorFlow, DebugKeysAreReadWhilePausedToo) {
    StartMain();
    Ui().ShowMenu<PauseMenu>();
    // Without a stopped clock the key presses below would prove nothing about the pause.
    ASSERT_EQ(Time::TimeScale(), 0.0f);
    PressKey(Key::W);
    EXPECT_TRUE(Monitor().IsGameWinned());
    // No progress was stored, so play began at level 1.
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 2);

    EXPECT_FALSE(Shown("ShowFPS")) << "the debug overlay starts hidden";
    PressKey(Key::F1);
    EXPECT_TRUE(Shown("ShowFPS"));
    PressKey(Key::F1);
    EXPECT_FALSE(Shown("ShowFPS"));
}

TEST_F(GameMonitorFlow, ReloadWhilePausedEndsThePause) {
    StartMain();
    Monitor().Pause();
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(Monitor().IsOnPause());
    Monitor().UnPause();
    EXPECT_EQ(Time::TimeScale(), 1.0f);

    // This time the pause comes from opening the menu, so the reload has both a pause to end and a
    // menu to close.
    Ui().ShowMenu<PauseMenu>();
    ASSERT_TRUE(Monitor().IsOnPause());
    Monitor().Reload();
    EXPECT_FALSE(Monitor().IsOnPause());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    for (IMenu* menu : Ui().Menus()) EXPECT_FALSE(menu->IsOpened());
    EXPECT_TRUE(Shown("InGameUI"));
}

TEST_F(GameMonitorFlow, AReloadAfterAWinIsPlayingAgainSoTheNextLossCounts) {
    StoreProgress(2, 2);
    StartMain();
    Monitor().Win();
    ASSERT_TRUE(Monitor().IsGameWinned());
    Monitor().Reload();
    EXPECT_FALSE(Monitor().IsGameWinned()) << "a won flag without an ended one is a state the game never has";
    EXPECT_FALSE(Monitor().IsGameEnded());
    EXPECT_FALSE(Ui().WinMenu()->IsOpened());
    Monitor().Fail();
    EXPECT_FALSE(Monitor().IsGameWinned());
    EXPECT_TRUE(Ui().FailMenu()->IsOpened());
    // The loss names level 3, where the win had moved the player, and the reload adds no second
    // start event.
    EXPECT_EQ(ProgressionEvents(), (std::vector<std::string>{"Start 2", "Complete 2 0", "Fail 3 0"}));
}

TEST_F(GameMonitorFlow, AMonitorWithoutItsUiKeepsTheGameStateAndSaysWhatIsMissing) {
    // This scene holds a monitor and nothing else, so there is no controller for it to use.
    Scenes::Register("Bare", [](Scene& scene) { scene.CreateObject("Monitor")->AddComponent<GameMonitor>(); });
    engine.LoadSceneNow("Bare");
    Frames(1);
    Monitor().Win();
    Monitor().Reload();
    Monitor().Fail();
    EXPECT_TRUE(Monitor().IsGameEnded());
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 2);
    // One message each for the win, the reload and the loss.
    EXPECT_EQ(log.Count("GameMonitor: no UI controller was set in the scene"), 3);
}

TEST_F(GameMonitorFlow, ASecondMonitorRemovesItselfAndNeverBecomesTheInstance) {
    StartMain();
    GameMonitor* first = GameMonitor::Instance();
    SceneObject* extra = SceneObject::Create("Second Monitor");
    extra->AddComponent<GameMonitor>();
    // The extra object is looked for only after a frame has run, giving its removal time to take
    // effect.
    Frames(1);
    EXPECT_EQ(GameMonitor::Instance(), first);
    EXPECT_EQ(Find("Second Monitor"), nullptr);
}

}  // namespace
