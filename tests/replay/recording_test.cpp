// Recorded runs as files: what the recorder writes reads back to the same input, frame by frame,
// and a damaged or foreign file is refused with one line that names it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "platform/files.h"
#include "platform/input.h"
#include "replay/run_recording.h"
#include "storage/temp_data_folder.h"

namespace {

// What the game reads of the input each frame, and the frame time it ran with.
struct InputProbe : Behaviour {
    // One line of text a frame; the live and the replayed run are compared as these lists, so an
    // extra, missing or shifted frame shows as well as a changed value.
    std::vector<std::string> frames;
    void OnFrame() override {
        Vec2 p = Input::PointerPosition();
        // std::to_string prints floating-point values with six decimals, so two runs count as
        // equal when they agree to that precision.
        frames.push_back(std::to_string(Input::PointerPressed()) + std::to_string(Input::PointerHeld()) +
                         std::to_string(Input::PointerReleased()) + std::to_string(Input::KeyHeld(Key::K)) + " " +
                         std::to_string(p.x) + "," + std::to_string(p.y) + " d" + std::to_string(Input::PointerDelta().x) +
                         " t" + std::to_string(Engine::Current().GetClock().unscaledDelta) + " " +
                         std::to_string(Screen::Width()) + "x" + std::to_string(Screen::Height()));
    }
};

// A second source beside the script, like the autopilot beside a person's mouse.
struct Wiggler : InputSource {
    // Moves fall on every third frame and K is held from frame 8 to 9. At frame 3 the x is 100 +
    // 3/7, about 100.428571, which has no short decimal form, so a recording that rounded coarsely
    // would not match.
    void Poll(long long frame, std::vector<InputEvent>& out) override {
        if (frame % 3 == 0) out.push_back({InputEvent::Type::PointerMove, Vec2(100.0f + frame / 7.0f, -2.5f)});
        if (frame == 8) out.push_back({InputEvent::Type::KeyDown, {0, 0}, Key::K});
        if (frame == 9) out.push_back({InputEvent::Type::KeyUp, {0, 0}, Key::K});
    }
};

// The size is a plain field so that a test can resize the window between two frames.
struct Sized : Presenter {
    int w = 540, h = 960;
    int ScreenWidth() const override { return w; }
    int ScreenHeight() const override { return h; }
};

RunStart Start() {
    RunStart start;
    start.version = "0.1.0";
    start.content = "0123456789abcdef";
    start.seed = 7;
    start.scene = "StartMenuScene";
    // The length is given because the text holds a zero byte: 6 letters and 4 escaped bytes make
    // 10. Without it the string would stop after "SQLite" and the test would cover no binary data.
    start.dataFiles = {{"settings.db", std::string("SQLite\0\1\2\xff", 10)}, {"device_id", "00ff\n"}};
    return start;
}

// The result of ReadAll is dropped, so a failed read shows only in the caller's comparison of the
// text.
std::string Read(const std::string& path) {
    std::string text;
    Files::ReadAll(path, text);
    return text;
}

class Recording : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return folder_.File(name); }
    // Writes `text` with the end line a whole file closes with.
    std::string Whole(const std::string& text) {
        // The counter goes up before it is used, giving crafted-1.replay, crafted-2.replay and so
        // on, so the cases of one table never overwrite each other.
        std::string path = File("crafted-" + std::to_string(++crafted_) + ".replay");
        // Sealing makes the end line fit even a faulty text, so the reader gets past that check to
        // the fault being tested.
        Files::WriteAtomic(path, SealRecording(text, 5));
        return path;
    }
    TempDataFolder folder_;
    int crafted_ = 0;
};

TEST_F(Recording, ARecordedRunReadsBackToTheSameInputFrameByFrame) {
    std::vector<std::string> live;
    // Declared outside the block because it is saved after the recorded engine is gone.
    RunRecorder recorder(Start());
    {
        // This engine ends with the block, before the replaying one is made: the probe reads its
        // frame time through Engine::Current().
        Engine engine;
        Sized screen;
        engine.SetPresenter(&screen);
        ScriptedInput script;
        std::string error;
        ASSERT_TRUE(script.LoadText("2 down 10.25 20\n4 move 30 -20\n6 up\n10 click 5 5\n12 wheel 1\n", "s", error));
        Wiggler wiggler;
        engine.AddInputSource(&script);
        engine.AddInputSource(&wiggler);
        engine.SetInputRecorder(&recorder);
        auto* probe = SceneObject::Create("Probe")->AddComponent<InputProbe>();
        for (int i = 1; i <= 14; ++i) {
            // Frames 1 to 6 run 540 wide and 7 to 14 run 600 wide, so the replay has to bring back
            // the change at the right frame.
            if (i == 7) screen.w = 600;   // the window was resized
            // Frames 4, 8 and 12 take 0.05 seconds and the others 1/60, so a replay at a fixed
            // rate would fail.
            engine.RunFrame(i % 4 == 0 ? 0.05 : 1.0 / 60.0);
        }
        // Copied out while the engine still lives, since the probe belongs to a scene object in
        // it.
        live = probe->frames;
        engine.SetInputRecorder(nullptr);
    }
    recorder.NoteLevel(11, "Level1 won diamonds 3 parts 4 seconds 0.10");
    std::string error;
    ASSERT_TRUE(recorder.Save(File("run.replay"), 14, error)) << error;

    Replay replay;
    ASSERT_TRUE(ReadReplay(File("run.replay"), replay, error)) << error;
    EXPECT_EQ(replay.start.seed, 7u);
    EXPECT_EQ(replay.start.scene, "StartMenuScene");
    EXPECT_EQ(replay.start.dataFiles, Start().dataFiles) << "binary bytes come back exactly";
    EXPECT_EQ(replay.endFrame, 14);
    ASSERT_EQ(replay.levels.size(), 1u);
    EXPECT_EQ(replay.levels[0], (std::pair<long long, std::string>(11, "Level1 won diamonds 3 parts 4 seconds 0.10")));

    // The only input source of the second run: the recording has to carry the wiggler's events as
    // well as the script's.
    ScriptedInput played;
    ASSERT_TRUE(played.LoadText(replay.text, "run.replay", error)) << error;
    Engine engine;
    Sized screen;
    engine.SetPresenter(&screen);
    engine.AddInputSource(&played);
    auto* probe = SceneObject::Create("Probe")->AddComponent<InputProbe>();
    for (int i = 1; i <= 14; ++i) {
        // Size and frame time are looked up for the frame about to run, one past the clock's
        // current one. Using the current number would apply both a frame late.
        long long next = engine.GetClock().frame + 1;
        // With no size recorded for a frame, the screen keeps the one it had.
        if (auto size = played.ScreenSize(next)) screen.w = size->first, screen.h = size->second;
        engine.RunFrame(played.FrameTime(next).value_or(1.0 / 60.0));
    }
    EXPECT_EQ(probe->frames, live);
}

TEST_F(Recording, ADamagedOrForeignFileIsRefusedWithOneLineNamingIt) {
    RunRecorder recorder(Start());
    std::string error;
    ASSERT_TRUE(recorder.Save(File("whole.replay"), 5, error)) << error;
    const std::string whole = Read(File("whole.replay"));
    // A valid header without its end line, to which the cases below add one bad line each.
    const std::string header = whole.substr(0, whole.find("#: end"));
    int count = 0;
    // Writes the text as it stands, with no new end line, where Whole() seals it. Use this one for
    // faults in the end line or checksum, and Whole() for faults in the content.
    auto damaged = [&](const std::string& text) {
        std::string path = File("damaged-" + std::to_string(++count) + ".replay");
        Files::WriteAtomic(path, text);
        return path;
    };
    std::string flipped = whole;
    // "#: seed 7" has its digit at offset 8. Seed 8 is just as well formed, so only the checksum
    // can tell the change.
    flipped[flipped.find("#: seed 7") + 8] = '8';
    struct Case {
        std::string path;
        std::string error;   // the reason after "FILE: " or "FILE:LINE: "
    };
    // In the data lines the number is the byte count and the rest is hex: 3 bytes need six digits
    // but 41424 has five, and 41zz has the right length but is not hex. The second device_id
    // clashes with the one Start() already put in the header.
    const Case cases[] = {
        {File("missing.replay"), "cannot"},
        {damaged(whole.substr(0, whole.size() / 2)), "cut short or damaged: it does not end with its '#: end' line"},
        {damaged(whole + "12 down 1 1\n"), "cut short or damaged: it does not end with its '#: end' line"},
        {damaged(flipped), "damaged: its checksum does not match what it holds (changed or cut short)"},
        {damaged("10 down 1 1\n20 up\n"), "not a recorded run (no '#: replay' line)"},
        {Whole("#: replay 3\n#: version 9.0.0\n"), "written in replay format 3; this convoy reads formats 1 to 2"},
        {Whole("#: version 0.1.0\n#: replay 2\n"), "expected '#: replay 2' before any other '#:' line"},
        {Whole(header + "#: data ../../home/player/settings.db 0\n"),
         "\"../../home/player/settings.db\" is no data folder file a run starts from"},
        {Whole(header + "#: data data.dt 3 41424\n"), "the data of \"data.dt\" is damaged"},
        {Whole(header + "#: data data.dt 2 41zz\n"), "the data of \"data.dt\" is damaged"},
        {Whole(header + "#: data device_id 1 41\n"), "\"device_id\" is given twice"},
        {Whole(header + "#: weather sunny\n"), "\"#: weather\" is no header line this convoy knows, or its values are wrong"},
        // What the file holds is repeated escaped: raw bytes and terminal controls stay out of the line.
        {Whole(header + "#: \x1b[2J\xff sunny\n"), "\"#: \\u001b[2J\\xff\" is no header line"},
        {Whole("#: replay 2\n#: version 0.1.0\n#: seed 1\n#: screen 540 960\n"), "the header misses its scene line"},
        // The end frame is covered by the checksum: a file made to run longer is a changed file.
        {damaged(header + "#: end 500" + whole.substr(whole.rfind(' '))), "damaged: its checksum does not match"},
        {Whole(header + "12 fly 1 1\n"), "unknown event \"fly\""},
    };
    for (const Case& c : cases) {
        Replay replay;
        std::string why;
        ScriptedInput script;
        // Either step may refuse. The event lines are parsed by LoadText, which runs only once
        // ReadReplay has accepted the file, and both put their reason in the same string.
        bool ok = ReadReplay(c.path, replay, why) && script.LoadText(replay.text, c.path, why);
        EXPECT_FALSE(ok) << c.path;
        EXPECT_NE(why.find(c.path), std::string::npos) << "names the file: " << why;
        EXPECT_NE(why.find(c.error), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << "one line: " << why;
    }
}

TEST_F(Recording, AReplayFolderIsFreshAndNeverOneWithSavedData) {
    RunStart start = Start();
    // Passed in unset, it comes back holding the path of the folder that was made.
    std::string fresh;
    std::string error;
    ASSERT_TRUE(PrepareReplayFolder(start, fresh, error)) << error;
    EXPECT_NE(fresh, folder_.Path());
    EXPECT_EQ(Read(Files::Join(fresh, "settings.db")), start.dataFiles[0].second);
    EXPECT_EQ(Read(Files::Join(fresh, "device_id")), "00ff\n");
    RemoveReplayFolder(fresh);
    EXPECT_FALSE(Files::Exists(fresh));

    // A named folder that holds anything is left exactly as it was.
    ASSERT_TRUE(Files::WriteAtomic(File("settings.db"), "the player's own"));
    // The folder already holds the settings.db written just above, which is what makes it unfit.
    std::string given = folder_.Path();
    EXPECT_FALSE(PrepareReplayFolder(start, given, error));
    EXPECT_EQ(error, "'" + folder_.Path() + "' is not empty: a replay plays in an empty data folder, never in one with saved data");
    EXPECT_EQ(Read(File("settings.db")), "the player's own");
    // No recorded file was written either, so the refusal comes before the first write.
    EXPECT_FALSE(Files::Exists(File("device_id")));

    // A named folder that does not exist yet is accepted, although the folder around it holds
    // saved data: only the named folder itself has to be empty.
    std::string named = File("replay-data");
    ASSERT_TRUE(PrepareReplayFolder(start, named, error)) << error;
    EXPECT_EQ(Read(Files::Join(named, "device_id")), "00ff\n");
}

}  // namespace
