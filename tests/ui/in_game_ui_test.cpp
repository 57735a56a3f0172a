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
    engine.RunSeconds(0.8);
    EXPECT_EQ(HudOf().CurrentPerfect(), nullptr) << "removed after 1.35 s";
    HudOf().CallPerfect();
    EXPECT_NE(HudOf().CurrentPerfect(), nullptr);
}

TEST_F(Hud, APopUpIsDrawnOnTheHud) {
    StartMain();
    HudOf().CallPerfect();
    Frames(2);
    std::string drawn;
    for (const CanvasDrawItem& item : CanvasDrawList::Current().items) {
        for (const DrawTextLine& line : item.lines) {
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
