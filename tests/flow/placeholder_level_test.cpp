/*
 * Checks that placeholders leave a claimed level name alone, and that a level they serve reaches a
 * win with no input, just by letting time run.
 */
#include "flow/flow_fixture.h"

#include "content/placeholder_level.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

namespace {

class PlaceholderLevel : public FlowTest {};

TEST_F(PlaceholderLevel, TakesOnlyUnclaimedNamesAndDrivesToAWin) {
    Scenes::Register("Level1", [this](Scene& scene) {
        ++builds["Level1"];
        scene.CreateObject("Real Level1");
    });
    // Level1 must be registered before this call, or its name would still be free to take.
    RegisterPlaceholderLevels({"Level1", "Level101"});
    EXPECT_TRUE(Scenes::IsRegistered("Level101"));

    StoreProgress(1, 1);
    StartMain();
    EXPECT_NE(Find("Real Level1"), nullptr) << "a real level keeps its name";

    EXPECT_EQ(Find("PlaceholderCar"), nullptr);

    // A level the placeholder serves: it fills the bar and wins at the finish, 60 units on.
    engine.LoadSceneNow("Level101", LoadSceneMode::Additive);
    Frames(1);
    ASSERT_NE(Find("PlaceholderCar"), nullptr);
    engine.RunSeconds(3);
    // About 10 units a second fits both checks: 30 of 60 units after 3 seconds, and the finish
    // within 6.2.
    float halfway = UIcontroller::Instance()->InGameUI()->Progressbar()->Value();
    EXPECT_GT(halfway, 0.4f);
    EXPECT_LT(halfway, 0.6f);
    engine.RunSeconds(3.2);
    EXPECT_TRUE(GameMonitor::Instance()->IsGameWinned());
    EXPECT_EQ(PlayerPrefsWrapper::Level(), 2);
}

}  // namespace
