// Taps on the bus, and the camera's field of view for the screen's shape.
#include "car/CameraController.h"
#include "car/game_fixture.h"

#include "car/UserInputHandler.h"
#include "platform/rendering.h"
#include "toolkit/Mediator.h"
#include "toolkit/SingleClickCommand.h"

namespace {

class TapTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        LoadLevel(EmptyLevel(60));
        Frames(1);
        Mediator::Subscribe<SingleClickCommand>(counter_);
    }
    void TearDown() override {
        Mediator::DeleteSubscriber<SingleClickCommand>(counter_);
        GameFixture::TearDown();
    }
    // Presses for `frames` frames of 1/100 s (0.01 s each), then releases.
    void Press(int frames) {
        Input().Down({270, 500});
        for (int i = 0; i < frames; ++i) engine_->RunFrame(0.01);
        Input().Up();
        engine_->RunFrame(0.01);
    }
    int taps_ = 0;
    MediatorCallback<SingleClickCommand> counter_{[this](const SingleClickCommand&) { ++taps_; }};
};

TEST_F(TapTest, AShortPressIsOneTapALongOneNone) {
    struct Case {
        int pressFrames;  // of 0.01 s
        int taps;
    } cases[] = {{10, 1}, {14, 1}, {20, 0}, {40, 0}};
    for (const Case& c : cases) {
        taps_ = 0;
        Press(c.pressFrames);
        for (int i = 0; i < 60; ++i) engine_->RunFrame(0.01);
        EXPECT_EQ(taps_, c.taps) << c.pressFrames * 10 << " ms";
    }
    // A long press, then a short one: only the short one counts, once.
    taps_ = 0;
    Press(30);
    Press(5);
    for (int i = 0; i < 60; ++i) engine_->RunFrame(0.01);
    EXPECT_EQ(taps_, 1);
}

struct FovCase {
    int width, height;
    float degrees;
};

// The field of view follows the screen's height over width, unclamped.
const FovCase kFov[] = {
    {1000, 1334, 50.0f}, {1080, 1920, 42.96f}, {1000, 2000, 39.43f}, {1000, 2164, 36.83f}, {1000, 1000, 55.3f},
};

TEST_F(GameFixture, TheFieldOfViewFitsTheScreen) {
    for (const FovCase& c : kFov) {
        TearDown();
        SetUp();
        SetScreenSize(c.width, c.height);
        LoadLevel(EmptyLevel(60));
        Frames(1);
        ASSERT_NE(Camera::Main(), nullptr);
        EXPECT_NEAR(Camera::Main()->FieldOfView(), c.degrees, 0.02f) << c.width << "x" << c.height;
    }
}

// A resized window or a turned phone refits the field of view, until the end-of-level move has
// set one of its own.
TEST_F(GameFixture, TheFieldOfViewFollowsAScreenThatChangesShape) {
    LoadLevel(EmptyLevel(60));
    Frames(1);
    Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->FieldOfView(), 42.96f, 0.02f);
    SetScreenSize(1000, 2000);
    Frames(1);
    EXPECT_NEAR(camera->FieldOfView(), 39.43f, 0.02f) << "portrait, taller";
    SetScreenSize(1000, 1000);
    Frames(1);
    EXPECT_NEAR(camera->FieldOfView(), 55.3f, 0.02f) << "square";

    auto* rig = SceneObject::FindFirstObjectOfType<CameraController>();
    ASSERT_NE(rig, nullptr);
    rig->EndGame(&CarTransform());
    SetScreenSize(1080, 1920);
    Frames(1);
    EXPECT_EQ(camera->FieldOfView(), 90.0f) << "the end-of-level view keeps its field of view";
}

}  // namespace
