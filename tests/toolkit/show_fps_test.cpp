/*
 * Checks the text that the frame rate overlay draws and how long posted values stay in it. The
 * fixture owns an engine and one overlay object; tests step frames and then read the last GUI
 * label of the current draw list. Posted values are static and belong to no overlay, so they are
 * cleared before and after each test, or they would leak into the next one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/canvas/canvas_draw_list.h"
#include "engine/engine.h"
#include "engine/rendering/render_world.h"
#include "platform/scene_object.h"
#include "platform/time.h"
#include "toolkit/ShowFPS.h"

namespace {

// Posts a value from inside a frame, before that frame's GUI pass.
class PostAtFrame : public Behaviour {
public:
    PostAtFrame(long long frame, float duration) : frame_(frame), duration_(duration) {}

protected:
    void OnFrame() override {
        // Equality makes this post exactly once. The frame number must still lie ahead when the
        // component is added, otherwise nothing is posted.
        if (Time::FrameCount() == frame_) ShowFPS::AddOrReplaceValue("Quick", "now", duration_);
    }

private:
    long long frame_;
    float duration_;
};

class Overlay : public ::testing::Test {
protected:
    // The engine is built together with the fixture, before SetUp runs, so a derived fixture can
    // choose the screen size only through this constructor.
    explicit Overlay(EngineSettings settings = {}) : engine(settings) {}
    void SetUp() override {
        ShowFPS::ClearValues();
        overlay = SceneObject::Create("Overlay")->AddComponent<ShowFPS>();
    }
    void TearDown() override { ShowFPS::ClearValues(); }
    // The placeholder makes a failed comparison show that no label was drawn at all, as opposed to
    // an empty one.
    static std::string Drawn() {
        const auto& labels = CanvasDrawList::Current().guiLabels;
        return labels.empty() ? std::string("<nothing>") : labels.back().text;
    }
    // Matches from the beginning of a line but does not look at its end: "Level: 3" would also be
    // found in "Level: 30".
    static bool DrawnLine(const std::string& line) {
        std::string text = Drawn();
        size_t at = text.find(line);
        return at != std::string::npos && (at == 0 || text[at - 1] == '\n');
    }
    Engine engine;
    ShowFPS* overlay = nullptr;
};

TEST_F(Overlay, ShowsTheSmoothedFrameTimeAndRateThenThePostedValues) {
    engine.RunFrames(1);
    // Each frame closes a tenth of the gap to the measured time, so one frame of 16.67 ms brings
    // the average from 0 to 1.67 ms.
    EXPECT_NEAR(overlay->DeltaTime(), (1.0f / 60) * 0.1f, 1e-6f) << "the average starts from 0";
    // After 300 frames in all, 0.9 to the power of 300 of the first gap is left, far below the one
    // decimal shown.
    engine.RunFrames(299);
    EXPECT_EQ(Drawn(), "16.7 ms (60 fps)\n") << "no values: the text ends with its line break";

    ShowFPS::AddOrReplaceValue("Level", 3, 100);
    ShowFPS::AddOrReplaceValue("Scene", "Level3", 100);
    engine.RunFrames(1);
    EXPECT_EQ(Drawn(), "16.7 ms (60 fps)\nLevel: 3\nScene: Level3");

    Time::SetTimeScale(0);
    // A hundred frames shrink the gap of 16.7 ms to less than a thousandth of a millisecond,
    // enough for 33.3 to appear.
    engine.RunFrames(100, 1.0 / 30);
    EXPECT_TRUE(DrawnLine("33.3 ms (30 fps)")) << "the average follows unscaled time while paused: " << Drawn();
    Time::SetTimeScale(1);
}

TEST_F(Overlay, AWindowsFramesAreTimedOnTheWallClockWhateverClockTheGameRunsOn) {
    // A window that takes 40 ms to show each frame while the game steps a sixtieth a frame.
    engine.System<RenderWorld>().lastFrame.frameMilliseconds = 40.0f;
    engine.RunFrames(300);
    EXPECT_TRUE(DrawnLine("40.0 ms (25 fps)")) << Drawn();

    engine.System<RenderWorld>().lastFrame.frameMilliseconds = 0.0f;  // nothing shown any more
    engine.RunFrames(300);
    EXPECT_TRUE(DrawnLine("16.7 ms (60 fps)")) << Drawn();
}

TEST_F(Overlay, AValueIsDrawnOnceMoreInThePassThatRemovesIt) {
    // Moves the clock away from 0, so that an expiry counted from the level's load and not from
    // the posting would come too early and fail.
    engine.RunSeconds(5);
    ShowFPS::AddOrReplaceValue("Level", 3, 100);
    float posted = ShowFPS::CustomValues().at("Level").timestamp;
    bool sawLast = false;
    // The extra 0.1 s allows about six frames for the removal. If it never comes the loop still
    // ends, and sawLast reports it.
    while (Time::TimeSinceLevelLoad() <= posted + 100.0f + 0.1f) {
        engine.RunFrame(1.0 / 60);
        bool stillPosted = ShowFPS::CustomValues().count("Level") > 0;
        if (!stillPosted) {
            EXPECT_GT(Time::TimeSinceLevelLoad(), posted + 100.0f);
            EXPECT_TRUE(DrawnLine("Level: 3")) << "drawn in the pass that removed it";
            sawLast = true;
            break;
        }
        EXPECT_TRUE(DrawnLine("Level: 3"));
    }
    ASSERT_TRUE(sawLast);
    engine.RunFrame(1.0 / 60);
    EXPECT_FALSE(DrawnLine("Level: 3"));
}

TEST_F(Overlay, PostingANameAgainReplacesItsValueAndRestartsItsTime) {
    ShowFPS::AddOrReplaceValue("Level", 3, 1);
    engine.RunSeconds(0.8);
    ShowFPS::AddOrReplaceValue("Level", 4, 1);
    // Now 1.3 s after the first posting, which would have run out at 1.0 s. The second lasts until
    // 1.8 s, and the run below goes on to 1.9 s.
    engine.RunSeconds(0.5);
    EXPECT_TRUE(DrawnLine("Level: 4"));
    EXPECT_FALSE(DrawnLine("Level: 3"));
    EXPECT_EQ(ShowFPS::CustomValues().size(), 1u);
    engine.RunSeconds(0.6);
    EXPECT_EQ(ShowFPS::CustomValues().count("Level"), 0u);
}

TEST_F(Overlay, AValueOfNoDurationLastsUntilTheNextFramesPass) {
    // Two frames ahead, so the value is posted during the second of the two frames run next.
    long long postFrame = Time::FrameCount() + 2;
    SceneObject::Create("Poster")->AddComponent<PostAtFrame>(postFrame, 0.0f);
    engine.RunFrames(2);
    EXPECT_TRUE(DrawnLine("Quick: now")) << "drawn in its own frame";
    EXPECT_EQ(ShowFPS::CustomValues().count("Quick"), 1u);
    engine.RunFrames(1);
    EXPECT_TRUE(DrawnLine("Quick: now")) << "and in the next, which removes it";
    EXPECT_EQ(ShowFPS::CustomValues().count("Quick"), 0u);
}

TEST_F(Overlay, NothingExpiresWithoutAnOverlay) {
    // The overlay's own pass removes old values. With its object gone, a value of 0.1 s is still
    // there a second later.
    Destroy(&overlay->Owner());
    engine.RunSeconds(1);
    ShowFPS::AddOrReplaceValue("Orphan", 1.5f, 0.1f);
    engine.RunSeconds(1);
    EXPECT_EQ(ShowFPS::CustomValues().at("Orphan").value, "1.5") << "nothing expires without an overlay";
}

class TallOverlay : public Overlay {
protected:
    // A portrait screen, 1080 wide and 1920 high, so the label's width and its height-based font
    // size cannot be mixed up.
    TallOverlay() : Overlay(EngineSettings{0, 1080, 1920}) {}
};

TEST_F(TallOverlay, FontAndStripScaleWithTheScreenHeight) {
    engine.RunFrames(1);
    const auto& labels = CanvasDrawList::Current().guiLabels;
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].fontSize, 38.0f);
    EXPECT_EQ(labels[0].rect.height, 38.0f);
    EXPECT_EQ(labels[0].rect.width, 1080.0f);
    EXPECT_EQ(labels[0].color, Color(0, 0, 0.5f, 1));
}

}  // namespace
