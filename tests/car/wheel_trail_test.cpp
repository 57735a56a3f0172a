// The marks behind the main car's rear wheels, watched frame by frame on a real level.
#include "car/game_fixture.h"

#include <map>

#include "car/WheelTrail.h"
#include "platform/trails.h"

namespace {

class WheelTrails : public GameFixture {};

// One moment at which a segment stopped following its wheel, in the test's own count of seconds.
struct Cut {
    double time;
    bool placedInTheScene;   // the car's own first segment, not one from the template
};

// Each frame the test asks two questions and times the answers: does a live segment hang under
// each wheel, and which left-behind holders exist in the scene. Every change from riding to not
// riding, or back, closes one ride or one gap. The limits are checked only after the whole drive,
// so the lists cover all 9 s.
TEST_F(WheelTrails, EachRearWheelRidesASegmentThenLeavesItOnTheRoadForThreeSecondsAfterAGap) {
    LoadLevel(EmptyLevel(400));
    Frames(1);
    auto* trails = SceneObject::FindFirstObjectOfType<WheelTrail>();
    ASSERT_NE(trails, nullptr);
    Transform* wheels[2] = {trails->_wheelBackLTransform.Get(), trails->_wheelBackRTransform.Get()};
    Ref<SceneObject> placed[2] = {&trails->_trailWheelBackLTransform->Owner(), &trails->_trailWheelBackRTransform->Owner()};
    ASSERT_TRUE(wheels[0] && wheels[1] && placed[0] && placed[1]);

    constexpr double kFrame = 1.0 / 60.0;
    std::vector<double> rides[2], gaps[2];
    std::vector<Cut> cuts[2];
    double changedAt[2] = {0, 0};
    bool riding[2] = {true, true};
    Ref<SceneObject> rider[2] = {placed[0], placed[1]};
    struct Left {
        double since;
        Vec3 where;
        Ref<SceneObject> segment;
    };
    // The pointers serve only as keys to compare with this frame's objects, so an entry whose
    // object is gone is never followed.
    std::map<SceneObject*, Left> holders;   // "leftWheelTrail" objects seen, by first sighting
    std::vector<double> lifetimes;

    const double end = 9.0;
    for (double now = kFrame; now < end; now += kFrame) {
        Frames(1);
        for (int side = 0; side < 2; ++side) {
            std::vector<SceneObject*> following;
            // The rear axle may still be switched off: its marks are counted all the same.
            for (Trail* t : wheels[side]->Owner().GetComponentsInChildren<Trail>(true)) {
                if (!t->Owner().IsPendingRemoval()) following.push_back(&t->Owner());
            }
            ASSERT_LE(following.size(), 1u) << "at most one segment follows a wheel, side " << side << " at " << now;
            bool ridesNow = following.size() == 1;
            // Only a change is recorded. While the state stays the same, changedAt keeps the
            // moment it began.
            if (ridesNow == riding[side]) continue;
            (riding[side] ? rides : gaps)[side].push_back(now - changedAt[side]);
            changedAt[side] = now;
            if (riding[side]) cuts[side].push_back({now, rider[side] && rider[side].Get() == placed[side].Get()});
            else rider[side] = following[0];
            riding[side] = ridesNow;
        }
        std::map<SceneObject*, bool> seen;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (o.Name() != "leftWheelTrail" || o.IsPendingRemoval()) return;
            seen[&o] = true;
            auto* mark = o.GetComponentInChildren<Trail>(true);
            ASSERT_NE(mark, nullptr) << "a holder holds the segment it was made for";
            // try_emplace keeps the first sighting, so each later frame compares with where the
            // segment first lay and slow creeping would add up and show.
            auto [it, isNew] = holders.try_emplace(&o, Left{now, mark->GetTransform().Position(), &mark->Owner()});
            EXPECT_LT(glm::distance(mark->GetTransform().Position(), it->second.where), 1e-4f)
                << "a left segment lies still while the car drives on";
        });
        for (auto it = holders.begin(); it != holders.end();) {
            if (seen.count(it->first)) {
                ++it;
                continue;
            }
            // Only holders that vanish during the drive get a lifetime. Those still lying there at
            // the end are not counted.
            lifetimes.push_back(now - it->second.since);
            it = holders.erase(it);
        }
    }

    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left wheel" : "right wheel");
        // Even the longest rides and gaps, about 0.52 s each, put a cut every 1.03 s from 0.52 s
        // on, so the eighth comes at about 7.75 s, inside the 9 s.
        ASSERT_GE(cuts[side].size(), 8u);
        EXPECT_TRUE(cuts[side][0].placedInTheScene) << "the first segment cut is the one the car came with";
        for (size_t i = 1; i < cuts[side].size(); ++i) {
            EXPECT_FALSE(cuts[side][i].placedInTheScene) << "later segments come from the template";
        }
        // A change is seen only on a frame, so a ride drawn at 0.5 s may measure up to one frame
        // more.
        for (double ride : rides[side]) EXPECT_TRUE(ride >= 0.2 - 1e-6 && ride <= 0.5 + kFrame + 1e-6) << ride;
        for (double gap : gaps[side]) EXPECT_TRUE(gap >= 0.2 - 1e-6 && gap <= 0.5 + kFrame + 1e-6) << gap;
    }
    int sameMoment = 0;
    for (size_t i = 0; i < std::min(cuts[0].size(), cuts[1].size()); ++i) {
        // Both wheels are timed by the same loop, so a difference under half a frame means the
        // very same frame.
        sameMoment += std::abs(cuts[0][i].time - cuts[1][i].time) < kFrame / 2 ? 1 : 0;
    }
    EXPECT_LT(sameMoment, 3) << "each wheel draws its own times";
    EXPECT_GT(CarTransform().Position().z, 20.0f) << "the car drove on meanwhile";
    // At the slowest pace each wheel makes six cuts by 5.7 s, which leaves time for twelve
    // segments to run out their 3 s.
    ASSERT_GE(lifetimes.size(), 10u);
    for (double life : lifetimes) EXPECT_NEAR(life, 3.0, kFrame + 1e-6) << "a left segment goes 3 s after it was left";
}

}  // namespace
