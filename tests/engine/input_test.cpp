/*
 * Feeds written input scripts to the engine and checks what the game reads from them on each
 * frame. ScriptedInput parses the text into events by frame; the engine polls it as an input
 * source, and PointerProbe notes the resulting Input state as one string per frame. Other tests
 * use the parser alone: its error messages, and the round trip from events to script lines and
 * back. A small last test reads the screen size from the engine settings.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "platform/input.h"

namespace {

// Records what the game would read each frame.
struct PointerProbe : Behaviour {
    // One entry per frame, starting with frame 1, so entry i belongs to frame i + 1 of the script.
    std::vector<std::string> frames;
    void OnFrame() override {
        std::string s;
        if (Input::PointerPressed()) s += "pressed ";
        if (Input::PointerHeld()) s += "held ";
        if (Input::PointerReleased()) s += "released ";
        if (Input::KeyPressed(Key::W)) s += "W ";
        if (Input::KeyHeld(Key::Space)) s += "space-held ";
        // The axis is multiplied by 10 before it is cut to a whole number, which keeps one
        // decimal: a drag of 50 pixels reads as 5.0 on the axis and is written as mx=50.
        s += std::to_string(static_cast<int>(Input::PointerPosition().x)) + " mx=" +
             std::to_string(static_cast<int>(Input::GetAxis("Mouse X") * 10));
        frames.push_back(s);
    }
};

TEST(ScriptedInput, PressHoldAndReleaseAcrossFrames) {
    Engine engine;
    ScriptedInput script;
    std::string error;
    ASSERT_TRUE(script.LoadText(
        "# drag right by 100 px, then a W\n"
        "2 down 200 480\n"
        "3 move 250 480\n"
        "4 move 300 480\n"
        "5 up\n"
        "6 key W\n"
        "7 keydown Space\n"
        "9 keyup Space\n",
        "drag.txt", error)) << error;
    engine.AddInputSource(&script);
    auto* probe = SceneObject::Create("Probe")->AddComponent<PointerProbe>();
    // Frame 2 shows mx=0 although the pointer jumps from 0 to 200: a press places the pointer and
    // doesn't count as a drag. Space goes down on 7 and up on 9, so it is held on frames 7 and 8
    // only.
    engine.RunFrames(10);
    // OnStart is on frame 1; the probe's frames start there.
    const std::vector<std::string> expected = {
        "0 mx=0",
        "pressed held 200 mx=0",
        "held 250 mx=50",
        "held 300 mx=50",
        "released 300 mx=0",
        "W 300 mx=0",
        "space-held 300 mx=0",
        "space-held 300 mx=0",
        "300 mx=0",
        "300 mx=0",
    };
    EXPECT_EQ(probe->frames, expected);
}

TEST(ScriptedInput, ABadLineIsNamedWithItsLineNumber) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"1 down 10 10\nx down 1 2\n", "t.txt:2: expected a frame number (1 or more) first"},
        {"3 jump\n", "t.txt:1: unknown event \"jump\" (down, move, up, click, key, keydown, keyup, wheel, time, screen, unfocus, focus, quit)"},
        {"3 j\x1b[2Jump\n", "t.txt:1: unknown event \"j\\u001b[2Jump\" (down, move, up, click, key, keydown, keyup, wheel, time, screen, unfocus, focus, quit)"},
        {"9223372036854775807 click 1 2\n", "t.txt:1: frame 9223372036854775807 is past the last frame a run can reach"},
        {"9223372036854775808 click 1 2\n", "t.txt:1: expected a frame number (1 or more) first"},
        {"5 move 1e300 2\n", "t.txt:1: x and y are pixels from -1000000 to 1000000"},
        {"5 up 2 -1e7\n", "t.txt:1: x and y are pixels from -1000000 to 1000000"},
        {"5 up left\n", "t.txt:1: 'up' takes no position or two numbers, x and y in pixels"},
        {"\n\n3 down 10\n", "t.txt:3: 'down' needs two numbers, x and y in pixels"},
        {"4 key Banana\n", "t.txt:1: 'key' needs a key name such as Space, W or K"},
        {"4 up 1 2 3\n", "t.txt:1: unexpected \"3\" at the end of the line"},
        {"4 up 1\n", "t.txt:1: 'up' takes no position or two numbers, x and y in pixels"},
        {"4 move 1 nan\n", "t.txt:1: 'move' needs two numbers, x and y in pixels"},
        {"4 wheel\n", "t.txt:1: 'wheel' needs the notches turned, such as 1 or -2"},
        {"4 wheel 1e30\n", "t.txt:1: 'wheel' needs the notches turned, such as 1 or -2"},
        {"4 time -0.01\n", "t.txt:1: 'time' needs the frame's length in seconds, from 0 to 1"},
        {"4 time 2\n", "t.txt:1: 'time' needs the frame's length in seconds, from 0 to 1"},
        {"4 time 0.1\n4 time 0.2\n", "t.txt:2: frame 4 has a time already"},
        {"4 screen 20 960\n", "t.txt:1: 'screen' needs a width and a height in pixels, from 64 to 8192"},
    };
    for (const Case& c : cases) {
        ScriptedInput script;
        std::string error;
        EXPECT_FALSE(script.LoadText(c.text, "t.txt", error));
        EXPECT_EQ(error, c.error);
    }
    // The last frame that still has a next one takes a click, release and all.
    ScriptedInput last;
    std::string error;
    ASSERT_TRUE(last.LoadText("9223372036854775806 click 1 2\n", "t.txt", error)) << error;
    // The click's release falls on the frame after it, so the last frame is one past the number
    // written in the script.
    EXPECT_EQ(last.LastFrame(), 9223372036854775807LL);
    ScriptedInput missing;
    EXPECT_FALSE(missing.LoadFile("/nonexistent/input.txt", error));
    EXPECT_EQ(error, "cannot open '/nonexistent/input.txt': No such file or directory");
}

// One click line stands for two events, a press on its own frame and a release on the next, so the
// game sees the button held for one frame.
TEST(ScriptedInput, AClickPressesOnOneFrameAndReleasesOnTheNext) {
    Engine engine;
    ScriptedInput script;
    std::string error;
    ASSERT_TRUE(script.LoadText("2 click 540 960\n", "c.txt", error));
    engine.AddInputSource(&script);
    auto* probe = SceneObject::Create("Probe")->AddComponent<PointerProbe>();
    engine.RunFrames(3);
    // Index 1 is frame 2, the frame the script names.
    EXPECT_EQ(probe->frames[1], "pressed held 540 mx=0");
    EXPECT_EQ(probe->frames[2], "released 540 mx=0");
}

// A recorded run is written as a script: every event must read back as the very event the
// engine applied, pixel fractions, places off the screen and all.
TEST(ScriptedInput, WrittenEventsReadBackUnchanged) {
    using T = InputEvent::Type;
    // The values are chosen to be hard to write: 1e-7 is lost with a fixed few decimals, and 1/3
    // needs up to nine significant digits to come back as the same float.
    const InputEvent events[] = {
        {T::PointerDown, {270.5f, 336.25f}},
        {T::PointerMove, {0.1f, 1e-7f}},
        {T::PointerMove, {-12.75f, 8191.999f}},   // a drag that left the window
        {T::PointerUp, {-3, -0.5f}},
        {T::PointerMove, {1.0f / 3.0f, 2.0f / 3.0f}},
        {T::KeyDown, {0, 0}, Key::Space},
        {T::KeyUp, {0, 0}, Key::F1},
        {T::Wheel, {0, -2}},
        {T::Quit},
    };
    std::string text;
    long long frame = 1;
    // Each event gets a frame of its own, 1 to 9, and frame ends at 10, the bound of the loop
    // below.
    for (const InputEvent& e : events) text += ScriptedInput::EventLine(frame++, e) + "\n";
    // These two lines share frames 2 and 3 with events. They are asked for through FrameTime and
    // ScreenSize and must not turn up among the polled events, where each frame still has just
    // one.
    text += ScriptedInput::FrameTimeLine(2, 0.0171234f) + "\n" + ScriptedInput::ScreenLine(3, 600, 800) + "\n";
    ScriptedInput script;
    std::string error;
    ASSERT_TRUE(script.LoadText(text, "written", error)) << error << "\n" << text;
    for (long long f = 1; f < frame; ++f) {
        std::vector<InputEvent> out;
        script.Poll(f, out);
        ASSERT_EQ(out.size(), 1u) << "frame " << f;
        const InputEvent& want = events[f - 1];
        EXPECT_EQ(out[0].type, want.type) << "frame " << f;
        // Exact comparison of floats, since a replay that is off by the last bit is no longer the
        // same run.
        EXPECT_EQ(out[0].position.x, want.position.x) << "frame " << f << ": " << ScriptedInput::EventLine(f, want);
        EXPECT_EQ(out[0].position.y, want.position.y) << "frame " << f << ": " << ScriptedInput::EventLine(f, want);
        EXPECT_EQ(out[0].key, want.key) << "frame " << f;
    }
    // The expected value is the float widened to double, so the written digits must lead back to
    // that very float and not to the decimal 0.0171234.
    EXPECT_EQ(script.FrameTime(2), std::optional<double>(0.0171234f));
    EXPECT_FALSE(script.FrameTime(3).has_value());
    EXPECT_EQ(script.ScreenSize(3), (std::optional<std::pair<int, int>>({600, 800})));
    EXPECT_FALSE(script.ScreenSize(2).has_value());
}

TEST(ScriptedInput, AnUpWithoutAPlaceIsWhereThePointerIsAndTrailingCommentsAreSkipped) {
    ScriptedInput script;
    std::string error;
    ASSERT_TRUE(script.LoadText("1 down -5 40   # pressed left of the window\n2 up # let go\n", "c.txt", error)) << error;
    std::vector<InputEvent> out;
    script.Poll(1, out);
    // Poll adds to the list without clearing it, so both frames' events end up in out. The frames
    // are polled in order, as the release takes its place from the press before it.
    script.Poll(2, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].type, InputEvent::Type::PointerUp);
    EXPECT_EQ(out[1].position.x, -5.0f) << "a place left of the window is a place, not 'where the pointer is'";
    EXPECT_EQ(out[1].position.y, 40.0f);
}

TEST(Screen, SizeComesFromTheEngineSettings) {
    // The seed comes first, then width and height. The two sizes differ, so a mix-up between them
    // would show.
    Engine engine(EngineSettings{0, 1080, 1920});
    EXPECT_EQ(Screen::Width(), 1080);
    EXPECT_EQ(Screen::Height(), 1920);
}

}  // namespace
