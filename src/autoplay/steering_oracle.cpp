// The oracle: a player who sees 28 units of road ahead and knows every swinging obstacle's speed,
// and weighs every target across the road each frame: the steady bot for tests and demos, not a
// measure of difficulty. It wants 0.35 units of room beside an obstacle and, offered less, takes
// the knock that looks cheapest, so a gap with just that much room can beat it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "autoplay/steering.h"
#include "content/level_file.h"
#include "content/level_measures.h"
#include "platform/time.h"
#include "track/ObstacleSideMover.h"

namespace {

constexpr float kLookAhead = 28.0f;

float ThingXAt(const RoadThing& thing, float t) {
    if (!thing.mover || !thing.mover->_move) return thing.x;
    return kLevelSwingReach * thing.mover->Dir() * std::sin(thing.mover->SideSpeed() * (Time::GameTime() + t));
}

// A thing ahead at the moments the score weighs it: when the car's front, middle and back pass
// an obstacle, when the car reaches anything else. Only the car's path depends on the target,
// so these are worked out once a frame, not once for every target.
struct ObstacleMoment {
    float t;       // seconds from now
    float decay;   // how much of the car's offset from the target is left by then
    float thingX;  // where the obstacle is across the road then
};
struct Ahead {
    const RoadThing* thing;
    ObstacleMoment passing[8];  // an obstacle's
    int passingCount = 0;
    PickupMoment reached;       // anything else's
};

Ahead Foresee(const RoadThing& thing, float z0) {
    Ahead ahead{&thing, {}, 0, {}};
    float dz = thing.z - z0;
    if (thing.kind != RoadThing::Obstacle) {
        ahead.reached = PickupMomentAt(dz);
        return ahead;
    }
    // The car's length passes the obstacle over a stretch of time, not at one moment.
    for (float lead = -1.6f; lead <= 1.6f; lead += 0.8f) {
        float t = std::max(0.0f, (dz + lead) / kLevelCarSpeed);
        ahead.passing[ahead.passingCount++] = {t, SteerDecay(t), ThingXAt(thing, t)};
    }
    return ahead;
}

constexpr int kTargets = 25;  // across the road, border to border

// Scores holding the pointer for each target x over the road ahead: obstacles outweigh all.
// Every target's score adds up thing by thing, in the road's order; the targets are worked on
// side by side.
void Score(const float (&targets)[kTargets], float x0, float lastTarget, const std::vector<Ahead>& aheads,
           float (&scores)[kTargets]) {
    for (int i = 0; i < kTargets; ++i) scores[i] = -0.3f * std::abs(targets[i] - lastTarget) - 0.05f * std::abs(targets[i]);
    for (const Ahead& ahead : aheads) {
        const RoadThing& thing = *ahead.thing;
        if (thing.kind == RoadThing::Obstacle) {
            const float room = kLevelCarHalfWidth + thing.halfWidth;
            for (int k = 0; k < ahead.passingCount; ++k) {
                const ObstacleMoment& m = ahead.passing[k];
                for (int i = 0; i < kTargets; ++i) {
                    float gap = std::abs(CarXAtDecay(x0, targets[i], m.decay) - m.thingX);
                    float clearance = gap - room;
                    float knock = (1000.0f + 200.0f * (0.35f - clearance)) / (1.0f + m.t);
                    scores[i] -= clearance < 0.35f ? knock : 0.0f;  // taking 0 away leaves a score's bits
                }
            }
            continue;
        }
        for (int i = 0; i < kTargets; ++i) scores[i] += PickupPull(thing, ahead.reached, x0, targets[i]);
    }
}

class OraclePolicy : public SteeringPolicy {
public:
    void Pressed(float carX) override { lastTarget_ = carX; }

    float Target(const DriveView& view) override {
        const Vec3& p = view.car;
        aheads_.clear();
        for (const RoadThing& thing : view.road) {
            if (thing.z < p.z - 1.5f) continue;
            if (thing.z > p.z + kLookAhead) break;
            if (!thing.StillThere()) continue;
            aheads_.push_back(Foresee(thing, p.z));
        }
        float targets[kTargets], scores[kTargets];
        for (int i = 0; i < kTargets; ++i) {
            targets[i] = -kLevelRoadHalfWidth + 2.0f * kLevelRoadHalfWidth * static_cast<float>(i) / 24.0f;
        }
        Score(targets, p.x, lastTarget_, aheads_, scores);
        float best = lastTarget_, bestScore = -std::numeric_limits<float>::max();
        for (int i = 0; i < kTargets; ++i) {
            if (scores[i] > bestScore) {
                bestScore = scores[i];
                best = targets[i];
            }
        }
        lastTarget_ = best;
        return best;
    }

private:
    float lastTarget_ = 0;
    std::vector<Ahead> aheads_;
};

}  // namespace

std::unique_ptr<SteeringPolicy> MakeOraclePolicy() { return std::make_unique<OraclePolicy>(); }
