// Obstacles, road parts, diamonds and the side mover, met by driving the car on a real level.
#include "car/game_fixture.h"

#include "assembly/NextCarCompositor.h"
#include "engine/storage/haptics_output.h"
#include "flow/GameMonitor.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "storage/PlayerPrefsWrapper.h"
#include "content/track_templates.h"
#include "track/Diamond.h"
#include "track/ObstacleSideMover.h"

namespace {

// Builds a small level from EmptyLevel, loads it, steps the game frame by frame and then reads
// back what changed: parts on the car, haptic pulses, tagged objects, stored diamonds or
// positions. Tests that need the GameMonitor or the effects collector start through PlayInMain,
// the others through LoadLevel. Those that loop over cases call TearDown and SetUp before each
// one, so a case starts from a fresh fixture, and a random seed has to be set after that and
// before the level loads.
class TrackTest : public GameFixture {
protected:
    static int Count(const char* tag) { return static_cast<int>(SceneObject::FindObjectsWithTag(tag).size()); }
    // Drives on until the car is at or past z.
    void DriveTo(float z) {
        // The cap ends the loop when the car no longer gets forward, for instance after it is
        // thrown. Nothing reports that, so the caller's own checks have to notice.
        for (int i = 0; i < 2000 && CarTransform().Position().z < z; ++i) Frames(1);
    }
};

struct KnockCase {
    ObstacleKind kind;
    // Bounds on the parts lost in one hit, both inclusive.
    int fewest, most;
    int pulses;  // medium haptic impacts per hit
};

const KnockCase kKnocks[] = {
    {ObstacleKind::Porebrik, 3, 7, 1},
    {ObstacleKind::Devider, 3, 7, 1},
    {ObstacleKind::Trafaret, 3, 7, 1},
    {ObstacleKind::Cylinder, 4, 9, 0},
};

TEST_F(TrackTest, ObstaclesKnockTheNewestPartsOff) {
    for (const KnockCase& c : kKnocks) {
        // Starts above the 13 parts a car can lose here, so the first seed always replaces it.
        int fewest = 100, most = 0;
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            TearDown();
            SetUp();
            Random::Seed(seed);
            LevelDescription level = EmptyLevel();
            level.obstacles.push_back({c.kind, 0, 12});
            LoadLevel(level);
            Frames(1);
            // Enough parts to outlast the hardest hit: 13 on and at most 9 knocked off leaves 4,
            // so the car never runs empty and the level is not lost.
            for (int i = 0; i < 8; ++i) Car()->EnablePart();  // 9 main-car parts and 4 on a trailing car
            ASSERT_EQ(PartsOn(), 13);
            // Taken before the drive, while the part is still on. The hit may destroy the object,
            // which the Ref can then be asked about.
            Ref<SceneObject> newest = Decompositor()->AllOpennedPartsFromAllCar().back();
            // Cleared last before the drive, so the pulses counted below belong to the hit.
            haptics::ClearPlayed();
            DriveTo(14);
            int knocked = 13 - PartsOn();
            fewest = std::min(fewest, knocked);
            most = std::max(most, knocked);
            // Gone with its emptied trailing car, or at least switched off.
            EXPECT_TRUE(!newest || !newest->ActiveSelf()) << ObstacleKindName(c.kind) << ": the newest part goes first";
            int medium = 0;
            for (const auto& pulse : haptics::Played()) medium += pulse.impact == HapticImpact::Medium ? 1 : 0;
            EXPECT_EQ(medium, c.pulses) << ObstacleKindName(c.kind);
            EXPECT_TRUE(Car()->GetComponent<RigidBody>()->IsKinematic()) << "parts were left: the car drives on";
        }
        EXPECT_GE(fewest, c.fewest) << ObstacleKindName(c.kind);
        EXPECT_LE(most, c.most) << ObstacleKindName(c.kind);
        // A fixed count of 5 would pass both bounds above; this needs two of the eight seeds to
        // differ.
        EXPECT_LT(fewest, most) << ObstacleKindName(c.kind) << ": the number of knocks is drawn";
    }
}

TEST_F(TrackTest, ATrailingCarPassesThroughAnObstacle) {
    LoadLevel(EmptyLevel());
    Frames(1);
    // Eight parts make 13, so five make 10: nine on the main car and one on the trailing car.
    for (int i = 0; i < 5; ++i) Car()->EnablePart();
    engine_->RunFrames(2, 0.02);
    auto* trailing = SceneObject::FindFirstObjectOfType<NextCarCompositor>();
    ASSERT_NE(trailing, nullptr);
    Vec3 at = trailing->GetTransform().Position();
    // Put down just ahead of the trailing car after loading. Standing in the level's path, it
    // would meet the leading car first and the count would drop for that reason.
    Instantiate(Templates::Find(track_templates::kPorebrik), Vec3(at.x, 0, at.z + 0.3f), Quat(1, 0, 0, 0));
    int before = PartsOn();
    engine_->RunFrames(30, 0.02);
    EXPECT_EQ(PartsOn(), before);
}

TEST_F(TrackTest, AnEmptyCarHittingAnObstacleLosesTheLevel) {
    LevelDescription level = EmptyLevel();
    level.obstacles.push_back({ObstacleKind::Cylinder, 0, 10});
    PlayInMain(level);
    GameMonitor* monitor = GameMonitor::Instance();
    ASSERT_NE(monitor, nullptr);
    ASSERT_FALSE(monitor->IsGameEnded());
    // Stops half a unit short of the obstacle's centre; the half second after it covers the hit
    // and the throw.
    DriveTo(9.5f);
    Seconds(0.5);
    EXPECT_TRUE(monitor->IsGameEnded());
    EXPECT_FALSE(monitor->IsGameWinned());
    auto* body = Car()->GetComponent<RigidBody>();
    EXPECT_FALSE(body->IsKinematic()) << "the car is thrown";
    // Every knock of the hit threw it again: 4 to 9 impulses of (0, 3, 2) on a body of mass 1.
    EXPECT_GE(body->Velocity().z, 2.0f * 4 - 1.0f);
    EXPECT_FALSE(Car()->GetComponent<Collider>()->IsTrigger());
}

TEST_F(TrackTest, RoadPartsAreCollectedByTouchUntilTheGameEnds) {
    LevelDescription level = EmptyLevel();
    // Two side by side, both under the car in the same step; one more further on.
    level.roadParts.push_back({-0.4f, 10});
    level.roadParts.push_back({0.4f, 10});
    level.roadParts.push_back({0, 30});
    PlayInMain(level);
    ASSERT_EQ(Count("OnRoadPart"), 3);
    haptics::ClearPlayed();
    DriveTo(12);
    Frames(1);
    EXPECT_EQ(Car()->Index(), 4) << "two road parts in one step are two pickups";
    EXPECT_EQ(Count("OnRoadPart"), 1);
    int light = 0;
    for (const auto& pulse : haptics::Played()) light += pulse.impact == HapticImpact::Light ? 1 : 0;
    EXPECT_EQ(light, 2);
    GameMonitor::Instance()->Fail();
    // Set down by hand half a unit before the last road part, since a failed game cannot be relied
    // on to drive the car there.
    CarTransform().SetPosition(Vec3(0, 0, 29.5f));
    engine_->RunFrames(10, 0.02);
    EXPECT_EQ(Count("OnRoadPart"), 1) << "after the end road parts stay on the track";
    EXPECT_EQ(Car()->Index(), 4);
}

TEST_F(TrackTest, DiamondsAreCountedWhereverTheyAreTouched) {
    LevelDescription level = EmptyLevel();
    level.diamonds.push_back({0, 10});
    level.diamonds.push_back({0.8f, 11});  // touched by the side of the car
    level.diamonds.push_back({1.8f, 12});  // off the car's line: stays
    PlayInMain(level);
    // Set once the level is running, so the expected total is 5 plus the two diamonds touched.
    PlayerPrefsWrapper::SetDiamonds(5);
    SceneObject* collector = SceneObject::FindWithTag("VFXcollector");
    ASSERT_NE(collector, nullptr);
    int effectsBefore = collector->GetTransform().ChildCount();
    DriveTo(13);
    Frames(1);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 7);
    // With two gone, the one found must be the diamond off the line.
    EXPECT_EQ(SceneObject::FindFirstObjectOfType<Diamond>()->GetTransform().Position().x, 1.8f);
    // Stops the test on a mismatch, because the next line indexes the first new child.
    ASSERT_EQ(collector->GetTransform().ChildCount(), effectsBefore + 2) << "the effects go under the collector";
    EXPECT_NEAR(collector->GetTransform().Child(effectsBefore)->Position().z, 10, 1e-4f);
}

TEST_F(TrackTest, TheSideMoverSwingsAboutTheMiddleOfTheRoad) {
    struct Case {
        // The last case sets moveLeft with move off, showing that move decides.
        bool move, moveLeft;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        LevelDescription level = EmptyLevel();
        LevelObstacle o{ObstacleKind::Cylinder, 1.2f, 60};
        o.sideMover = true;
        o.move = c.move;
        o.moveLeft = c.moveLeft;
        level.obstacles.push_back(o);
        LoadLevel(level);
        Frames(1);
        auto* mover = SceneObject::FindFirstObjectOfType<ObstacleSideMover>();
        ASSERT_NE(mover, nullptr);
        if (!c.move) {
            Frames(100);
            EXPECT_FLOAT_EQ(mover->GetTransform().Position().x, 1.2f) << "a mover switched off stays put";
            continue;
        }
        EXPECT_GE(mover->SideSpeed(), 1.0f);
        EXPECT_LE(mover->SideSpeed(), 1.5f);
        float widest = 0;
        bool firstNegative = false, seenFirst = false;
        for (int i = 0; i < 500; ++i) {
            Frames(1);
            float x = mover->GetTransform().Position().x;
            // The position follows from game time alone and the starting x of 1.2 plays no part:
            // at speed 1, after about 1.57 seconds, x is 2 * Dir.
            EXPECT_NEAR(x, 2.0f * mover->Dir() * std::sin(mover->SideSpeed() * Time::GameTime()), 1e-4f);
            widest = std::max(widest, std::abs(x));
            // Waits until x is clearly off the middle, where its sign can be trusted to show the
            // first direction.
            if (!seenFirst && std::abs(x) > 0.05f) {
                seenFirst = true;
                firstNegative = x < 0;
            }
            EXPECT_FLOAT_EQ(mover->GetTransform().Position().z, 60);
        }
        EXPECT_EQ(firstNegative, c.moveLeft);
        // Holds only if the frames above reach a peak of the sine, which takes about 1.57 seconds
        // at the slowest speed of 1.
        EXPECT_NEAR(widest, 2.0f, 0.01f);
    }
}

}  // namespace
