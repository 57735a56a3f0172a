// The cars' drive animation winds down when the main car stops driving: the wheels stop turning
// and the body comes to rest level, whatever moment of the bob the stop caught; it runs again
// when the car drives on.
#include "car/game_fixture.h"

#include <cmath>
#include <functional>
#include <vector>

#include "car/CarMovement.h"
#include "content/car_templates.h"
#include "content/drive_animation_brake.h"
#include "flow/GameMonitor.h"
#include "platform/templates.h"

namespace {

struct Bone {
    Transform* transform;
    Vec3 restPosition;
    Quat restRotation;
};

void CollectBones(Transform& t, std::vector<Bone>& out) {
    for (Transform* child : t.Children()) {
        const std::string& name = child->Owner().Name();
        if (name == "Body" || name.rfind("Wheel", 0) == 0) {
            out.push_back({child, child->LocalPosition(), child->LocalRotation()});
        }
        CollectBones(*child, out);
    }
}

bool SameTurn(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

// How far the bones are from where the cars were built: 0 at rest.
float Unrest(const std::vector<Bone>& bones) {
    float worst = 0;
    for (const Bone& b : bones) {
        worst = std::max(worst, math::Distance(b.transform->LocalPosition(), b.restPosition));
        worst = std::max(worst, 1.0f - std::abs(glm::dot(b.transform->LocalRotation(), b.restRotation)));
    }
    return worst;
}

std::vector<Quat> WheelTurns(const std::vector<Bone>& bones) {
    std::vector<Quat> turns;
    for (const Bone& b : bones) {
        if (b.transform->Owner().Name() != "Body") turns.push_back(b.transform->LocalRotation());
    }
    return turns;
}

bool AllSame(const std::vector<Quat>& a, const std::vector<Quat>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameTurn(a[i], b[i])) return false;
    }
    return true;
}

enum class StopBy { Finish, LevelEnded };

struct StopCase {
    const char* name;
    StopBy by;
    int driveFrames;  // at 60 per second: where in the bob the stop comes
};

// Mid-bob, just past a resting moment (the spin-down still runs), right on one, and a level
// that ended with the car still free to drive.
const StopCase kStops[] = {
    {"MidBob", StopBy::Finish, 28},
    {"JustPastRest", StopBy::Finish, 31},
    {"OnRest", StopBy::Finish, 60},
    {"LevelEnded", StopBy::LevelEnded, 37},
};

class DriveAnimationTest : public GameFixture {};

TEST_F(DriveAnimationTest, StoppedCarsComeToRestAndDriveOnAgain) {
    for (const StopCase& c : kStops) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LoadLevel(EmptyLevel());
        ASSERT_NE(Car(), nullptr);
        GameMonitor* monitor = nullptr;
        if (c.by == StopBy::LevelEnded) monitor = SceneObject::Create("GameMonitor")->AddComponent<GameMonitor>();
        SceneObject* trailing = Instantiate(Templates::Find(car_templates::kNextCar),
                                            CarTransform().Position() - Vec3(0, 0, 3), Quat(1, 0, 0, 0));
        ASSERT_NE(trailing, nullptr);
        // Before the animators' first step: the placements the cars were built with.
        std::vector<Bone> bones;
        CollectBones(CarTransform(), bones);
        CollectBones(trailing->GetTransform(), bones);
        ASSERT_GE(bones.size(), 10u) << "two bodies and their wheels";
        std::vector<Quat> turns = WheelTurns(bones);

        Frames(c.driveFrames - 1);
        turns = WheelTurns(bones);
        Frames(1);
        EXPECT_FALSE(AllSame(WheelTurns(bones), turns)) << "the wheels turn while driving";

        CarMovement* movement = Car()->GetComponent<CarMovement>();
        if (c.by == StopBy::Finish) {
            movement->SetInteractable(false);
        } else {
            ASSERT_EQ(GameMonitor::Instance(), monitor);
            monitor->SetIsGameEnded(true);
        }
        std::vector<Quat> atStop = WheelTurns(bones);
        Frames(2);
        EXPECT_FALSE(AllSame(WheelTurns(bones), atStop)) << "the wheels spin down rather than halt at once";

        Seconds(1.5);
        EXPECT_TRUE(Car()->GetComponent<DriveAnimationBrake>()->Settled());
        EXPECT_TRUE(trailing->GetComponent<DriveAnimationBrake>()->Settled());
        EXPECT_LT(Unrest(bones), 1e-4f) << "body level and wheels at a whole turn";
        std::vector<Quat> settled = WheelTurns(bones);
        Seconds(1.0);
        EXPECT_TRUE(AllSame(WheelTurns(bones), settled)) << "a standing car's wheels stay still";
        EXPECT_LT(Unrest(bones), 1e-4f);

        if (c.by == StopBy::Finish) {
            movement->SetInteractable(true);
            Frames(10);
            EXPECT_FALSE(AllSame(WheelTurns(bones), settled)) << "driving on turns the wheels again";
            EXPECT_FALSE(Car()->GetComponent<DriveAnimationBrake>()->Settled());
        }
    }
}

}  // namespace
