// The diamond total on the HUD and over the menus: it follows the stored diamonds wherever they
// change and pops in each time they do.
#include "flow/flow_fixture.h"

#include "ui/DiamondBalance.h"

namespace {

class Balance : public FlowTest {
protected:
    static std::string Text(const std::string& name) { return Find(name)->GetComponent<TextLabel>()->Text(); }
    static DiamondBalance& Of(const std::string& name) { return *Find(name)->GetComponent<DiamondBalance>(); }
};

TEST_F(Balance, TheHudAndTheMenusShowTheTotalAndPopInWhenItChanges) {
    PlayerPrefsWrapper::SetDiamonds(12);
    StartMain();
    EXPECT_EQ(Text("HudBalance Count Text"), "12");
    EXPECT_EQ(Of("HudBalance").PopIns(), 0) << "coming on screen is no change";

    // A diamond picked up on the road.
    PlayerPrefsWrapper::SetDiamonds(13);
    Frames(2);
    EXPECT_EQ(Text("HudBalance Count Text"), "13");
    EXPECT_EQ(Of("HudBalance").PopIns(), 1);
    EXPECT_NE(Find("HudBalance")->GetTransform().LocalScale().x, 1.0f) << "popping";
    engine.RunSeconds(0.5);
    EXPECT_EQ(Find("HudBalance")->GetTransform().LocalScale().x, 1.0f);
    Frames(10);
    EXPECT_EQ(Of("HudBalance").PopIns(), 1) << "no change, no pop";

    EXPECT_FALSE(Shown("MenuBalance"));
    GameMonitor::Instance()->Win();
    Frames(2);
    ASSERT_TRUE(Shown("MenuBalance")) << "over the open menu";
    EXPECT_EQ(Text("MenuBalance Count Text"), "13");
    PlayerPrefsWrapper::SetDiamonds(40);
    Frames(2);
    EXPECT_EQ(Text("MenuBalance Count Text"), "40");
    EXPECT_EQ(Of("MenuBalance").PopIns(), 1);
}

}  // namespace
