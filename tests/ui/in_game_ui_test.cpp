/*
 * Drives the in-game HUD inside a running main scene and checks its level labels, its progress bar
 * and its praise pop-ups. Each test starts the scene before it asks the UIcontroller singleton for
 * the HUD, acts on the HUD, then steps the engine by frames or seconds so that glides, shakes and
 * lifetimes can pass. Results are read from the live scene objects, and in one test from the
 * canvas draw list.
 */
#include "flow/flow_fixture.h"

#include "engine/canvas/canvas_draw_list.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

namespace {

class Hud : public FlowTest {
protected:
    InGameUI& HudOf() { return *UIcontroller::Instance()->InGameUI(); }
    static std::string Text(const std::string& name) { return Find(name)->GetComponent<TextLabel>()->Text(); }
};

TEST_F(Hud, LabelsShowTheStoredLevelAndTheNextAndTheBarStartsEmpty) {
    StoreProgress(9, 9);
    StartMain();
    EXPECT_EQ(Text("LevelText"), "9");
    EXPECT_EQ(Text("NextLevelText"), "10");
    // The bar is moved off zero so that the zero read after the level change proves a reset.
    HudOf().Progressbar()->SetValue(0.7f);
    GameMonitor::Instance()->Win();
    Frames(20);
    Tap("NextLevelButton");
    EXPECT_EQ(Text("LevelText"), "10");
    EXPECT_EQ(Text("NextLevelText"), "11");
    EXPECT_EQ(HudOf().Progressbar()->Value(), 0.0f);
}

TEST_F(Hud, SetProgressBarValueGlidesThereInASecondThenCallsBackOnce) {
    StartMain();
    Slider* bar = HudOf().Progressbar();
    bar->SetValue(0.2f);
    int calls = 0;
    HudOf().SetProgressBarValue(0.5f, [&] { ++calls; });
    engine.RunSeconds(0.5);
    EXPECT_GT(bar->Value(), 0.2f);
    EXPECT_LT(bar->Value(), 0.5f);
    EXPECT_EQ(calls, 0);
    // This makes 1.05 s in all, just past the one-second glide, so the bar must stand exactly on
    // 0.5 and the callback has run.
    engine.RunSeconds(0.55);
    EXPECT_EQ(bar->Value(), 0.5f);
    EXPECT_EQ(calls, 1);
    engine.RunSeconds(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(Hud, OnePerfectPopUpAtATime) {
    StartMain();
    HudOf().CallPerfect();
    SceneObject* first = HudOf().CurrentPerfect();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTransform().Parent(), &Find("PerfectRect")->GetTransform());
    engine.RunSeconds(0.6);
    HudOf().CallPerfect();
    EXPECT_EQ(HudOf().CurrentPerfect(), first);
    // The first pop-up is now 1.4 s old, past its 1.35 s life; the refused second call at 0.6 s
    // did not extend it.
    engine.RunSeconds(0.8);
    EXPECT_EQ(HudOf().CurrentPerfect(), nullptr) << "removed after 1.35 s";
    HudOf().CallPerfect();
    EXPECT_NE(HudOf().CurrentPerfect(), nullptr);
}

TEST_F(Hud, APopUpShakesAsideAndPunchesItsScaleThenSettlesForItsWholeLife) {
    StartMain();
    HudOf().CallPerfect();
    SceneObject* popup = HudOf().CurrentPerfect();
    ASSERT_NE(popup, nullptr);
    // The shake moves the pop-up's rectangle: its root's, or else the first one below it.
    RectTransform* rect = RectTransform::Of(*popup);
    for (Transform* child : popup->GetTransform().Children()) {
        if (!rect) rect = RectTransform::Of(child->Owner());
    }
    ASSERT_NE(rect, nullptr);
    // Taken before a frame has run since the call, so the shake has not yet moved the rectangle.
    const Vec2 rest = rect->AnchoredPosition();
    Ref<SceneObject> alive(popup);
    struct Sample {
        double t;
        float offset;   // from where it came to rest, in reference units
        float scale;
    };
    std::vector<Sample> samples;
    for (double t = 1.0 / 60; alive && !alive->IsPendingRemoval(); t += 1.0 / 60) {
        Frames(1);
        // The frame just run may have removed the pop-up, so this must be checked again before its
        // transforms are read.
        if (!alive || alive->IsPendingRemoval()) break;
        samples.push_back({t, glm::length(rect->AnchoredPosition() - rest), popup->GetTransform().LocalScale().x});
    }
    // Each sample counts as 1/60 s, so more than 60 of them reach past t = 1.0. With fewer,
    // lateShake would stay 0 and the fading check would pass without evidence.
    ASSERT_GT(samples.size(), 60u);
    float widest = 0, biggest = 1, smallest = 1, earlyShake = 0, lateShake = 0;
    for (const Sample& s : samples) {
        widest = std::max(widest, s.offset);
        biggest = std::max(biggest, s.scale);
        smallest = std::min(smallest, s.scale);
        if (s.t < 0.35) earlyShake = std::max(earlyShake, s.offset);
        if (s.t > 1.0) lateShake = std::max(lateShake, s.offset);
    }
    EXPECT_GT(widest, 15.0f) << "a shake of strength 30";
    EXPECT_LE(widest, 30.0f + 1e-3f);
    EXPECT_LT(lateShake, earlyShake * 0.5f) << "the shake fades out";
    EXPECT_GT(biggest, 1.3f) << "a punch of half its size";
    // The punch swings by at most 0.5 around a scale of 1, so the scale stays within 0.5 to 1.5,
    // give or take rounding.
    EXPECT_LE(biggest, 1.5f + 1e-3f);
    EXPECT_LT(smallest, 0.8f) << "full elasticity swings past the rest size";
    EXPECT_GE(smallest, 0.5f - 1e-3f);
    EXPECT_NEAR(samples.back().scale, 1.0f, 0.1f) << "it comes to rest as its life ends";
    EXPECT_LT(samples.back().offset, 5.0f);
}

TEST_F(Hud, APopUpIsDrawnOnTheHud) {
    StartMain();
    HudOf().CallPerfect();
    Frames(2);
    std::string drawn;
    for (const CanvasDrawItem& item : CanvasDrawList::Current().items) {
        for (const DrawTextLine& line : item.lines) {
            // The separator keeps the end of one run and the start of the next from forming a word
            // that was never drawn.
            for (const DrawTextRun& run : line.runs) drawn += run.text + "|";
        }
    }
    EXPECT_TRUE(drawn.find("PERFECT!") != std::string::npos || drawn.find("AWESOME!") != std::string::npos ||
                drawn.find("GREAT!") != std::string::npos)
        << drawn;
}

TEST_F(Hud, APopUpNeedsATemplate) {
    StartMain();
    HudOf().SetPerfects({});
    HudOf().CallPerfect();
    EXPECT_EQ(HudOf().CurrentPerfect(), nullptr);
    EXPECT_TRUE(log.Contains("InGameUI: perfect pop-ups need at least one template and an anchor", LogLevel::Error));
}

}  // namespace
