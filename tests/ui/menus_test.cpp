/*
 * Checks how the UI controller opens and closes the win, fail and pause menus, and what each
 * change does to the HUD, the backdrop, the sliding panels and the time scale. Menus are opened by
 * a game event, by a tapped button or by calling ShowMenu directly, and frames are then stepped
 * while the panels slide. The time scale is global and outlives a scene change, so several tests
 * follow it from pause to resume. The tests also pin the order in which the controller walks its
 * menus, because a later close can undo what an earlier open did to the HUD.
 */
#include "flow/flow_fixture.h"

#include "content/ui_main_canvas.h"
#include "platform/effects.h"
#include "ui/FailMenu.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"
#include "ui/UIeffects.h"
#include "ui/WinMenu.h"

namespace {

class Menus : public FlowTest {
protected:
    UIcontroller& Ui() { return *UIcontroller::Instance(); }
    static Vec2 PanelAt(const std::string& name) { return RectTransform::Of(*Find(name))->AnchoredPosition(); }
    static std::string Text(const std::string& name) { return Find(name)->GetComponent<TextLabel>()->Text(); }
    // HUD and backdrop as the player sees them.
    static std::pair<bool, bool> HudAndBackdrop() { return {Shown("InGameUI"), Shown("BackGround")}; }
};

TEST_F(Menus, EveryPanelRestsOffScreenUntilOpened) {
    StartMain();
    EXPECT_EQ(PanelAt("WinMenu"), Vec2(0, kWinMenuRestY));
    EXPECT_EQ(PanelAt("FailMenu"), Vec2(0, kFailMenuRestY));
    EXPECT_EQ(PanelAt("PauseMenu"), Vec2(kPauseMenuRestX, 0));
    EXPECT_EQ(Ui().WinMenu()->StartPos(), Vec2(0, kWinMenuRestY)) << "taken before the controller closed it";
    EXPECT_EQ(HudAndBackdrop(), std::make_pair(true, false));
}

TEST_F(Menus, TheWinMenuShowsTheLevelJustWonAndSlidesInOnGameTime) {
    StoreProgress(7, 7);
    StartMain();
    GameMonitor::Instance()->Win();
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 8);
    // The win has already stored level 8 when this label is read, so it must show the level that
    // was won, 7, and not the stored one.
    EXPECT_EQ(Text("WinLevel Number Text"), "7");
    EXPECT_EQ(HudAndBackdrop(), std::make_pair(false, true));
    // Six frames leave the slide under way, strictly between the rest height and 0. Twelve more,
    // 18 in all, must bring the panel exactly to 0.
    Frames(6);
    Vec2 halfway = PanelAt("WinMenu");
    EXPECT_GT(halfway.y, 0.0f);
    EXPECT_LT(halfway.y, kWinMenuRestY);
    Frames(12);
    EXPECT_EQ(PanelAt("WinMenu"), Vec2(0, 0));
}

// Diamonds picked up on the road and those the passengers pay both count; a level won at once
// earned none, whatever was stored before it.
TEST_F(Menus, TheWinMenuShowsTheDiamondsThisLevelEarned) {
    PlayerPrefsWrapper::SetDiamonds(40);
    StartMain();
    // The level began with 40 diamonds stored, so 47 now means 7 earned.
    PlayerPrefsWrapper::SetDiamonds(47);
    GameMonitor::Instance()->Win();
    EXPECT_EQ(Text("WinDiamondsCountText"), "+7");

    Frames(20);
    Tap("NextLevelButton");
    // The next level has to start before the second win, so that it counts from the 47 now stored:
    // 47 - 47 gives +0. Counting from the old 40 would show +7 again.
    Frames(3);
    GameMonitor::Instance()->Win();
    EXPECT_EQ(Text("WinDiamondsCountText"), "+0");
}

TEST_F(Menus, PauseFreezesTheGameWhileItsPanelSlidesInOnRealTime) {
    StoreProgress(12, 12);
    StartMain();
    long long stepsBefore = engine.GetClock().physicsStep;
    Tap("PauseButton");
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(GameMonitor::Instance()->IsOnPause());
    EXPECT_EQ(Text("PauseLevel Number Text"), "12");
    EXPECT_EQ(HudAndBackdrop(), std::make_pair(false, true));

    long long stepsAtPause = engine.GetClock().physicsStep;
    float gameTime = Time::GameTime();
    // Frames still run at time scale 0, and the panel moves on real time. A slide tied to game
    // time would stay at kPauseMenuRestX.
    Frames(6);
    Vec2 halfway = PanelAt("PauseMenu");
    EXPECT_GT(halfway.x, kPauseMenuRestX);
    EXPECT_LT(halfway.x, 0.0f);
    Frames(12);
    EXPECT_EQ(PanelAt("PauseMenu"), Vec2(0, 0));
    EXPECT_EQ(engine.GetClock().physicsStep, stepsAtPause) << "no physics step while paused";
    EXPECT_EQ(Time::GameTime(), gameTime);
    // The counter did advance before the pause, which gives the equality check above its meaning:
    // the steps stopped, rather than never having run.
    EXPECT_GT(stepsAtPause, stepsBefore);

    Tap("ResumeButton");
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(GameMonitor::Instance()->IsOnPause());
    EXPECT_EQ(HudAndBackdrop(), std::make_pair(true, false));
    Frames(20);
    EXPECT_EQ(PanelAt("PauseMenu"), Vec2(kPauseMenuRestX, 0));
    EXPECT_GT(engine.GetClock().physicsStep, stepsAtPause);
}

TEST_F(Menus, ShowMenuWalksTheMenusInListOrder) {
    StartMain();
    // The list is a copy, but its pointers are the controller's own menus, so they show each later
    // open and close.
    std::vector<IMenu*> menus = Ui().Menus();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_NE(dynamic_cast<WinMenu*>(menus[0]), nullptr);
    EXPECT_NE(dynamic_cast<FailMenu*>(menus[1]), nullptr);
    EXPECT_NE(dynamic_cast<PauseMenu*>(menus[2]), nullptr);

    // The pause menu stands after the fail menu: its close runs last and shows the HUD again.
    Ui().ShowMenu<PauseMenu>();
    // The walk opens the fail menu first, which hides the HUD and shows the backdrop, then closes
    // the pause menu, which turns both back. The HUD is therefore visible although the fail menu
    // is open.
    Ui().ShowMenu<FailMenu>();
    EXPECT_TRUE(Ui().FailMenu()->IsOpened());
    EXPECT_FALSE(menus[2]->IsOpened());
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "closing the pause menu resumes the game";
    EXPECT_EQ(HudAndBackdrop(), std::make_pair(true, false));

    // A menu of the requested type that is open is closed and opened again.
    Ui().ShowMenu<FailMenu>();
    EXPECT_TRUE(Ui().FailMenu()->IsOpened());
    // No other menu is open this time, so no later close undoes what the fail menu's opening did.
    EXPECT_EQ(HudAndBackdrop(), std::make_pair(false, true));

    // Hiding closes the menus of one type only; a type with no menu closes the open ones and
    // opens nothing.
    Ui().HideMenu<WinMenu>();
    for (IMenu* menu : menus) EXPECT_TRUE(menu->IsOpened() == (dynamic_cast<FailMenu*>(menu) != nullptr));
    // Never instantiated: it serves only as a type that no menu in the list matches.
    struct NoSuchMenu : IMenu {};
    Ui().ShowMenu<NoSuchMenu>();
    for (IMenu* menu : menus) EXPECT_FALSE(menu->IsOpened());
}

TEST_F(Menus, InitResumesAPausedGame) {
    StartMain();
    Ui().ShowMenu<PauseMenu>();
    ASSERT_EQ(Time::TimeScale(), 0.0f);
    Ui().Init();
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(GameMonitor::Instance()->IsOnPause());
}

TEST_F(Menus, AMenuInactiveAtTheControllersFirstFrameIsLeftAlone) {
    engine.LoadSceneNow("Main");
    // This must come after the load and before the first frame, because the controller collects
    // its menus in that frame and passes over inactive ones.
    Find("PauseMenu")->SetActive(false);
    Frames(2);
    EXPECT_EQ(Ui().Menus().size(), 2u);
    Find("PauseMenu")->SetActive(true);
    // Activating the panel later does not add it to the list, so this call finds no pause menu to
    // open and time keeps running.
    Ui().ShowMenu<PauseMenu>();
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "the controller does not know it";
}

TEST_F(Menus, TheMainMenuButtonLeavesForTheStartMenuWithTheGameStillPaused) {
    StartMain();
    Tap("PauseButton");
    Frames(20);
    Tap("MainMenuButton");
    Frames(2);
    EXPECT_TRUE(Scenes::IsLoaded("StartMenuScene"));
    EXPECT_FALSE(Scenes::IsLoaded("Main"));
    EXPECT_TRUE(LoadedLevelScenes().empty());
    // Leaving through the main menu button does not resume the game, so the start menu has to work
    // at time scale 0, as the tap on PlayButton below shows.
    EXPECT_EQ(Time::TimeScale(), 0.0f);

    Tap("PlayButton");
    Frames(3);
    EXPECT_TRUE(Scenes::IsLoaded("Main"));
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "the next main scene's first frame resumes time";
}

TEST_F(Menus, AMenuClosedBeforeItsOwnFirstFrameStillRestsWhereTheSceneLeftIt) {
    // The controller made before its menu: its first frame closes the menu first.
    Scenes::Register("Backwards", [](Scene&) {
        RectTransform* root = RectTransform::Create("Canvas");
        root->Owner().AddComponent<Canvas>();
        RectTransform* ui = RectTransform::Create("UI", root);
        ui->Owner().AddComponent<UIcontroller>();
        RectTransform* panel = RectTransform::Create("BackwardsPanel", ui);
        // The panel is placed before its menu component is added, so 2000 is the rest position the
        // menu has to pick up. The controller closes the menu before the menu's own first frame; a
        // rest position taken only in that frame would come too late for this close.
        panel->SetAnchoredPosition({0, 2000});
        panel->Owner().AddComponent<WinMenu>();
    });
    engine.LoadSceneNow("Backwards");
    Frames(20);
    WinMenu* menu = FindComponent<WinMenu>();
    EXPECT_EQ(menu->StartPos(), Vec2(0, 2000));
    EXPECT_EQ(PanelAt("BackwardsPanel"), Vec2(0, 2000));
    EXPECT_FALSE(menu->IsOpened());
}

TEST_F(Menus, ConfettiPlaysEveryEffectUnderTheHolder) {
    StartMain();
    UIeffects* effects = FindComponent<UIeffects>();
    ASSERT_NE(effects, nullptr);
    std::vector<ParticleEffect*> bursts = effects->Owner().GetComponentsInChildren<ParticleEffect>();
    // A fixed count keeps the loops below from passing on an empty list.
    ASSERT_EQ(bursts.size(), 3u);
    for (ParticleEffect* burst : bursts) EXPECT_FALSE(burst->IsPlaying());
    GameMonitor::Instance()->Win();
    // No frame runs between the win and this check, so the effects must start within the Win call
    // itself.
    for (ParticleEffect* burst : bursts) EXPECT_TRUE(burst->IsPlaying());
}

}  // namespace
