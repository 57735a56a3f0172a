// The game's tests build each frame's picture as a window would and drop it: a level in play
// gives a camera, meshes, shadows and a canvas, every frame.
#include <gtest/gtest.h>

#include "car/game_fixture.h"

namespace {

TEST_F(GameFixture, EveryFrameOfALevelInPlayIsBuiltForDrawing) {
    PlayInMain(EmptyLevel());
    long long before = headless_.FramesExtracted();
    Frames(30);
    EXPECT_EQ(headless_.FramesExtracted() - before, 30);
    const HeadlessBackend::Extracted& last = headless_.LastExtracted();
    EXPECT_TRUE(last.hasCamera);
    EXPECT_GT(last.drawItems, 1u) << "the road and the car";
    EXPECT_GT(last.shadows, 0u) << "the car's blob shadow";
    EXPECT_GT(last.canvasItems, 0u) << "the level's progress bar and buttons";
}

}  // namespace
