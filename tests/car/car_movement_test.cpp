// Driving and steering of the main car on a real level, pointer input through the input layer.
#include "car/game_fixture.h"

#include "car/CarMovement.h"
#include "platform/text.h"
#include "platform/time.h"

namespace {

class CarMovementTest : public GameFixture {};

TEST_F(CarMovementTest, DrivesTwoTenthsOfAUnitPerPhysicsStep) {
    LoadLevel(EmptyLevel());
    Frames(1);
    float z0 = CarTransform().Position().z;
    // 50 frames of 1/50 s: one physics step each.
    engine_->RunFrames(50, 0.02);
    EXPECT_NEAR(CarTransform().Position().z - z0, 50 * 0.2f, 1e-3f);
    EXPECT_NEAR(CarTransform().EulerAngles().y, 180.0f, 1e-3f) << "the car keeps yaw 180 at rest";
}

struct DragCase {
    float startX;     // where the car stands when the press begins
    float dragShare;  // drag as a share of the screen width
    float expected;   // target x the car settles at
};

// A press without drag holds the car; a quarter screen moves it 1.85 units; the borders are
// absolute world x.
const DragCase kDrags[] = {
    {0.0f, 0.0f, 0.0f},  {0.0f, 0.25f, 1.85f}, {0.0f, -0.25f, -1.85f}, {0.0f, 0.125f, 0.925f},
    {1.0f, 0.25f, 1.85f}, {-1.0f, 0.5f, 1.85f}, {1.0f, -0.25f, -0.85f},
};

// Each case gets its own engine and level from the fixture.
class CarDrag : public GameFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(CarDrag, FollowsTheDragWithinTheBorders) {
    const DragCase& c = GetParam();
    LoadLevel(EmptyLevel());
    Frames(1);
    Vec3 p = CarTransform().Position();
    CarTransform().SetPosition(Vec3(c.startX, p.y, p.z));
    Input().Down({270, 400});
    Frames(1);
    Input().Move({270 + 540 * c.dragShare, 400});
    float widest = 0;
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        widest = std::max(widest, std::abs(CarTransform().Position().x));
    }
    EXPECT_NEAR(CarTransform().Position().x, c.expected, 0.02f) << "start " << c.startX << " drag " << c.dragShare;
    EXPECT_LE(widest, 1.85f + 1e-4f);
    Input().Up();
    Frames(1);
    float held = CarTransform().Position().x;
    Frames(30);
    EXPECT_FLOAT_EQ(CarTransform().Position().x, held) << "a release leaves the car where it is";
}

// Test names such as "from_1_drag_m0p25" (gtest names take letters, digits and underscores).
std::string DragName(const ::testing::TestParamInfo<DragCase>& info) {
    std::string name = "from_" + FloatToText(info.param.startX) + "_drag_" + FloatToText(info.param.dragShare);
    for (char& ch : name) {
        if (ch == '.') ch = 'p';
        if (ch == '-') ch = 'm';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(StartsAndDrags, CarDrag, ::testing::ValuesIn(kDrags), DragName);

TEST_F(CarMovementTest, ALongFrameReachesTheTargetAtOnce) {
    LoadLevel(EmptyLevel());
    Frames(1);
    Input().Down({270, 400});
    Frames(1);
    Input().Move({270 + 135, 400});
    engine_->RunFrame(0.25);
    EXPECT_NEAR(CarTransform().Position().x, 1.85f, 1e-4f);
}

TEST_F(CarMovementTest, StopsForGoodWhenNotInteractable) {
    LoadLevel(EmptyLevel());
    Frames(1);
    Input().Down({270, 400});
    Frames(1);
    Input().Move({400, 400});
    Frames(10);
    Car()->GetComponent<CarMovement>()->SetInteractable(false);
    Vec3 stopped = CarTransform().Position();
    Vec3 yaw = CarTransform().EulerAngles();
    Input().Move({100, 400});
    Frames(60);
    EXPECT_EQ(CarTransform().Position(), stopped);
    EXPECT_EQ(CarTransform().EulerAngles(), yaw) << "the yaw freezes too";
}

TEST_F(CarMovementTest, LeansIntoTheDragAndStraightensOnANewPress) {
    LoadLevel(EmptyLevel());
    Frames(1);
    Input().Down({270, 400});
    Frames(1);
    // 10 pixels a frame is a full axis of 1: the target yaw is 210.
    for (int i = 0; i < 30; ++i) {
        Input().Move({280.0f + 10.0f * static_cast<float>(i), 400});
        Frames(1);
    }
    float leaning = CarTransform().EulerAngles().y;
    EXPECT_GT(leaning, 200.0f);
    EXPECT_LT(leaning, 210.0f);
    Input().Up();
    Frames(1);
    Input().Down({300, 400});
    Frames(180);
    EXPECT_NEAR(CarTransform().EulerAngles().y, 180.0f, 0.5f) << "a press without drag turns the car straight";
}

}  // namespace

struct SteerKeyCase {
    Key key;
    bool debug;       // with the developer's keys D knocks parts off and A and D do not steer
    float direction;  // -1 left, +1 right, 0 none
};

const SteerKeyCase kSteerKeys[] = {{Key::Right, false, 1}, {Key::Left, false, -1}, {Key::D, false, 1},
                                   {Key::A, false, -1},    {Key::Right, true, 1},  {Key::A, true, 0}};

class CarSteerKey : public GameFixture, public ::testing::WithParamInterface<SteerKeyCase> {};

// The arrows (and, for players, A and D) steer as a drag at a steady speed, within the same borders.
TEST_P(CarSteerKey, MovesTheCarLikeADragWithinTheBorders) {
    const SteerKeyCase& c = GetParam();
    engine_->SetDebugControls(c.debug);
    LoadLevel(EmptyLevel());
    Frames(1);
    Input().Key(c.key, true);
    Frames(12);
    const float early = CarTransform().Position().x;
    float widest = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        widest = std::max(widest, std::abs(CarTransform().Position().x));
    }
    if (c.direction == 0) {
        EXPECT_EQ(CarTransform().Position().x, 0.0f);
        return;
    }
    EXPECT_GT(early * c.direction, 0.2f) << "a fifth of a second already moves it";
    EXPECT_LT(early * c.direction, 1.85f) << "not at once";
    EXPECT_NEAR(CarTransform().Position().x, 1.85f * c.direction, 0.02f) << "held, it reaches the border";
    EXPECT_LE(widest, 1.85f + 1e-4f) << "and goes no further";
    const float yaw = CarTransform().EulerAngles().y;
    EXPECT_GT((yaw - 180.0f) * c.direction, 5.0f) << "leaning into the turn as under a drag";
    Input().Key(c.key, false);
    Frames(1);
    const float held = CarTransform().Position().x;
    Frames(60);
    EXPECT_FLOAT_EQ(CarTransform().Position().x, held) << "let go, the car stays where it is";
    EXPECT_NEAR(CarTransform().EulerAngles().y, 180.0f, 1.0f) << "and straightens";
}

std::string SteerKeyName(const ::testing::TestParamInfo<SteerKeyCase>& info) {
    return std::string(KeyName(info.param.key)) + (info.param.debug ? "_debug" : "");
}

INSTANTIATE_TEST_SUITE_P(KeysWithAndWithoutDebug, CarSteerKey, ::testing::ValuesIn(kSteerKeys), SteerKeyName);

TEST_F(CarMovementTest, SteeringKeysMoveNothingWhilePaused) {
    LoadLevel(EmptyLevel());
    Frames(1);
    Time::SetTimeScale(0);
    Input().Key(Key::Right, true);
    Frames(60);
    EXPECT_EQ(CarTransform().Position().x, 0.0f);
    Time::SetTimeScale(1);
}
