/*
 * Builds steering policies by name and holds the arithmetic and road queries they can share. A
 * pickup is scored in two stages: first when the car reaches it, which no target changes, then how
 * near its middle a given target would bring the car. RoadThing reads live objects, so its answers
 * can change from frame to frame.
 */
#include "autoplay/steering.h"

#include <algorithm>
#include <cmath>

#include "platform/scene_object.h"
#include "platform/time.h"
#include "track/ObstacleSideMover.h"
#include "track/TrackHazard.h"

std::unique_ptr<SteeringPolicy> MakeOraclePolicy();
std::unique_ptr<SteeringPolicy> MakePeoplePolicy(const std::string& name, unsigned long long seed);

namespace {

// Lets the car drive where the road takes it: what a level offers a player who does nothing.
class StraightPolicy : public SteeringPolicy {
public:
    bool Steers() const override { return false; }
    void Pressed(float) override {}
    float Target(const DriveView& view) override { return view.car.x; }
};

}  // namespace

PickupMoment PickupMomentAt(float dz) {
    // Up to half a unit behind still counts as ahead; the time is then clamped to 0 and the decay
    // is 1, so the car is taken to be at x0.
    if (dz < -0.5f) return {};
    float t = std::max(0.0f, dz / kLevelCarSpeed);
    return {true, t, SteerDecay(t)};
}

float PickupPull(const RoadThing& thing, const PickupMoment& moment, float x0, float target) {
    if (!moment.ahead) return 0;
    float gap = std::abs(CarXAtDecay(x0, target, moment.decay) - thing.x);
    float reach = kLevelCarHalfWidth + thing.halfWidth;
    // Aim at the middle of a thing: a touch at the very edge is easily missed.
    if (gap >= reach) return 0;
    // A road part one second away, passed at half the reach, scores 40 * 0.75 / 2 = 15; a diamond
    // there scores 3.
    return (thing.kind == RoadThing::RoadPart ? 40.0f : 8.0f) * (1.0f - 0.5f * gap / reach) / (1.0f + moment.t);
}

float PickupPull(const RoadThing& thing, float dz, float x0, float target) {
    return PickupPull(thing, PickupMomentAt(dz), x0, target);
}

bool RoadThing::StillThere() const {
    SceneObject* o = object.Get();
    return o && !o->IsPendingRemoval() && o->ActiveInHierarchy();
}

float RoadThing::CurrentX() const {
    if (const TrackHazard* h = hazard.Get()) return h->BlockingXAt(0);
    // Only a swinging obstacle moves; a long hazard's pieces stand apart from its object.
    SceneObject* o = object.Get();
    // If the object is gone or has no mover, the surveyed x stands in.
    return o && mover ? o->GetTransform().Position().x : x;
}

float RoadThing::XIn(float seconds) const {
    if (const TrackHazard* h = hazard.Get()) return h->BlockingXAt(seconds);
    ObstacleSideMover* m = mover.Get();
    if (!m || !m->_move) return CurrentX();
    // XAt takes a point in game time, not a delay, so the current time is added.
    return m->XAt(Time::GameTime() + seconds);
}

std::unique_ptr<SteeringPolicy> MakeSteeringPolicy(const std::string& name, unsigned long long seed) {
    if (name == "oracle") return MakeOraclePolicy();
    if (name == "straight") return std::make_unique<StraightPolicy>();
    // Any other name ends up here, and an unknown one gives null, so callers must check the
    // result.
    return MakePeoplePolicy(name, seed);
}

const std::vector<std::string>& SteeringPolicyNames() {
    static const std::vector<std::string> names{"oracle", "novice", "casual", "expert", "straight"};
    return names;
}

const std::vector<std::string>& PeopleProfileNames() {
    // MakePeoplePolicy does not build "straight", so create policies from this list through
    // MakeSteeringPolicy.
    static const std::vector<std::string> names{"novice", "casual", "expert", "straight"};
    return names;
}
