// The game with a keyboard and a window that loses focus, through the input layer: the pause
// keys, the pause on focus loss, the menus' focus ring, the pause menu's QUIT and Ctrl+Q.
#include "flow/flow_fixture.h"

#include "engine/audio/audio_system.h"
#include "engine/canvas/canvas_system.h"
#include "ui/FailMenu.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"
#include "ui/WinMenu.h"

namespace {

// Plays the game through scripted input and checks how it pauses, moves the menu focus and asks to
// quit. Events are queued on the input source and take effect in the engine frames run afterwards,
// so a test queues, runs frames, then reads the state from the menus, the clock and the canvas.
// The tests start a level with StartMain first, and those that act on an opened menu mostly give
// it some frames before the next key or tap.
class Keyboard : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        engine.SetDebugControls(false);  // a player's keyboard
    }
    UIcontroller& Ui() { return *UIcontroller::Instance(); }
    // Menu, clock and game state must all agree, so a false result only means that at least one of
    // them is not paused.
    bool Paused() const {
        const PauseMenu* pause = FindComponent<PauseMenu>();
        return pause && pause->IsOpened() && Time::TimeScale() == 0.0f && GameMonitor::Instance()->IsOnPause();
    }
    void Send(InputEvent::Type type) {
        input.At(0, {type});
        engine.RunFrames(1);
    }
    // Queues a press with no release and runs no frame: the key goes down in the caller's next
    // frame and stays down.
    void Hold(Key key) { input.At(0, {InputEvent::Type::KeyDown, {0, 0}, key}); }
    // The control the menu keys would press now, by its object's name ("" for none).
    static std::string Focused() {
        Selectable* s = CanvasSystem::Get().KeyFocus();
        return s ? s->Owner().Name() : "";
    }
};

TEST_F(Keyboard, EscapeOrPPausesAndTheSameKeyAgainResumes) {
    for (Key key : {Key::Escape, Key::P}) {
        SCOPED_TRACE(KeyName(key));
        StartMain();
        // The second key needs this check, as its pass follows a whole pause and resume in the
        // same test.
        ASSERT_FALSE(Paused());
        PressKey(key);
        EXPECT_TRUE(Paused());
        EXPECT_FALSE(Shown("InGameUI")) << "the pause menu, as the HUD's pause button opens it";
        PressKey(key);
        EXPECT_FALSE(Paused());
        EXPECT_EQ(Time::TimeScale(), 1.0f);
    }
}

TEST_F(Keyboard, APauseKeyLeavesAWonOrLostLevelsMenuAlone) {
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        StartMain();
        won ? GameMonitor::Instance()->Win() : GameMonitor::Instance()->Fail();
        Frames(30);
        PressKey(Key::Escape);
        Send(InputEvent::Type::FocusLost);
        EXPECT_FALSE(FindComponent<PauseMenu>()->IsOpened());
        EXPECT_TRUE(won ? Ui().WinMenu()->IsOpened() : Ui().FailMenu()->IsOpened());
        // Gives the window its focus back, so that the lost level's pass does not begin with the
        // player away.
        Send(InputEvent::Type::FocusGained);
    }
}

TEST_F(Keyboard, LosingFocusPausesSilencesAndWaitsForThePlayer) {
    StartMain();
    AudioSystem& audio = engine.System<AudioSystem>();
    // No release is ever sent for this key, so only the focus loss can account for it no longer
    // being held below.
    Hold(Key::Right);
    Frames(5);
    Send(InputEvent::Type::FocusLost);
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(audio.away) << "nothing is heard while the player is away";
    EXPECT_FALSE(Input::KeyHeld(Key::Right)) << "a key let go elsewhere is not held for good";
    // A second loss while already paused must not act like a second pause key, which would resume.
    Send(InputEvent::Type::FocusLost);
    Frames(60);
    EXPECT_TRUE(Paused()) << "back, the player finds the pause menu";
    Send(InputEvent::Type::FocusGained);
    EXPECT_FALSE(audio.away);
    Frames(60);
    EXPECT_TRUE(Paused()) << "it waits for the player's tap";
    Tap("ResumeButton");
    EXPECT_FALSE(Paused());
}

TEST_F(Keyboard, TabAndTheArrowsMoveARingOverTheMenuAndEnterPresses) {
    StartMain();
    for (Key key : {Key::Tab, Key::Down, Key::Return, Key::Space}) {
        PressKey(key);
        EXPECT_EQ(Focused(), "") << KeyName(key) << ": in play the keys are the car's, the HUD's buttons are not reached";
    }
    PressKey(Key::Escape);
    Frames(30);
    // Return is the telling key here: had it also pressed the button it brought the ring to, the
    // game would have resumed.
    PressKey(Key::Return);
    EXPECT_EQ(Focused(), "ResumeButton") << "the first key only shows the ring";
    EXPECT_TRUE(Paused()) << "and presses nothing";
    // Each row starts from the button the row before it reached, so their order matters. The ring
    // runs RESUME, MAIN MENU, QUIT: Tab, Down and Right go forward, Up and Left go back, and both
    // ends wrap, as when Tab leads from QUIT to RESUME.
    const struct {
        Key key;
        const char* focused;
    } steps[] = {{Key::Tab, "MainMenuButton"}, {Key::Down, "QuitButton"}, {Key::Tab, "ResumeButton"},
                 {Key::Up, "QuitButton"},      {Key::Left, "MainMenuButton"}, {Key::Right, "QuitButton"},
                 {Key::Up, "MainMenuButton"},  {Key::Up, "ResumeButton"}};
    for (const auto& step : steps) {
        PressKey(step.key);
        EXPECT_EQ(Focused(), step.focused) << KeyName(step.key);
    }
    // Shift stays down through the Tab press, which steps back from RESUME round to QUIT; it is
    // released before the next Tab, which goes forward to RESUME.
    input.At(0, {InputEvent::Type::KeyDown, {0, 0}, Key::Shift});
    PressKey(Key::Tab);
    EXPECT_EQ(Focused(), "QuitButton") << "Shift+Tab goes back";
    input.At(0, {InputEvent::Type::KeyUp, {0, 0}, Key::Shift});
    PressKey(Key::Tab);
    ASSERT_EQ(Focused(), "ResumeButton") << "round again";

    // The ring is drawn around the focused button, over everything else.
    CanvasSystem::Get().BuildDrawList();
    const auto& items = CanvasSystem::Get().DrawList().items;
    // Asks for the ring and at least one item beneath it, and keeps back() off an empty list.
    ASSERT_GE(items.size(), 2u);
    const Selectable* focused = CanvasSystem::Get().KeyFocus();
    EXPECT_EQ(items.back().element, focused->InstanceId());
    EXPECT_GT(items.back().outlineWidth, 0.0f);

    PressKey(Key::Space);
    EXPECT_FALSE(Paused()) << "Space pressed RESUME";
    EXPECT_FALSE(engine.QuitRequested());

    // A tap hides the ring: a pointer player sees none.
    PressKey(Key::Escape);
    Frames(30);
    EXPECT_EQ(Focused(), "ResumeButton") << "the ring, still shown, comes back with the menu at its first button";
    // Moves the ring off the first button, so the tap is tested against a focus the player has
    // moved.
    PressKey(Key::Tab);
    EXPECT_EQ(Focused(), "MainMenuButton");
    // Down and up fall in successive frames, near a corner of the screen; the game staying paused
    // shows that the tap did not resume it.
    input.At(0, {InputEvent::Type::PointerDown, {5, 5}});
    input.At(1, {InputEvent::Type::PointerUp, {5, 5}});
    Frames(2);
    EXPECT_EQ(Focused(), "");
    EXPECT_TRUE(Paused());
}

TEST_F(Keyboard, QuitOnThePauseMenuEndsTheProgram) {
    StartMain();
    PressKey(Key::P);
    Frames(30);
    Tap("QuitButton");
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(Keyboard, CtrlQQuitsAndQAloneDoesNot) {
    StartMain();
    PressKey(Key::Q);
    EXPECT_FALSE(engine.QuitRequested());
    // Q alone was checked first, so the quit request seen below can come only from the press made
    // with Ctrl held.
    input.At(0, {InputEvent::Type::KeyDown, {0, 0}, Key::Ctrl});
    PressKey(Key::Q);
    EXPECT_TRUE(engine.QuitRequested());
}

}  // namespace
