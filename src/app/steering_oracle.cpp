// The oracle: a player who sees 28 units of road ahead and knows every swinging obstacle's speed,
// and weighs every target across the road each frame: the steady bot for tests and demos, not a
// measure of difficulty. It wants 0.35 units of room beside an obstacle and, offered less, takes
// the knock that looks cheapest, so a gap with just that much room can beat it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/steering.h"
#include "content/level_checks.h"
#include "platform/time.h"
#include "track/ObstacleSideMover.h"

namespace {

constexpr float kLookAhead = 28.0f;

float ThingXAt(const RoadThing& thing, float t) {
    if (!thing.mover || !thing.mover->_move) return thing.x;
    return kLevelSwingReach * thing.mover->Dir() * std::sin(thing.mover->SideSpeed() * (Time::GameTime() + t));
}

// Scores holding the pointer for one target x over the road ahead: obstacles outweigh all.
float Score(float target, float x0, float z0, float lastTarget, const std::vector<const RoadThing*>& things) {
    float score = -0.3f * std::abs(target - lastTarget) - 0.05f * std::abs(target);
    for (const RoadThing* seen : things) {
        const RoadThing& thing = *seen;
        float dz = thing.z - z0;
        if (thing.kind == RoadThing::Obstacle) {
            // The car's length passes the obstacle over a stretch of time, not at one moment.
            for (float lead = -1.6f; lead <= 1.6f; lead += 0.8f) {
                float t = std::max(0.0f, (dz + lead) / kLevelCarSpeed);
                float gap = std::abs(CarXAt(x0, target, t) - ThingXAt(thing, t));
                float clearance = gap - (kLevelCarHalfWidth + thing.halfWidth);
                if (clearance < 0.35f) score -= (1000.0f + 200.0f * (0.35f - clearance)) / (1.0f + t);
            }
            continue;
        }
        score += PickupPull(thing, dz, x0, target);
    }
    return score;
}

class OraclePolicy : public SteeringPolicy {
public:
    void Pressed(float carX) override { lastTarget_ = carX; }

    float Target(const DriveView& view) override {
        const Vec3& p = view.car;
        things_.clear();
        for (const RoadThing& thing : view.road) {
            if (thing.z < p.z - 1.5f) continue;
            if (thing.z > p.z + kLookAhead) break;
            if (!thing.StillThere()) continue;
            things_.push_back(&thing);
        }
        float best = lastTarget_, bestScore = -std::numeric_limits<float>::max();
        for (int i = 0; i <= 24; ++i) {
            float target = -kLevelRoadHalfWidth + 2.0f * kLevelRoadHalfWidth * static_cast<float>(i) / 24.0f;
            float s = Score(target, p.x, p.z, lastTarget_, things_);
            if (s > bestScore) {
                bestScore = s;
                best = target;
            }
        }
        lastTarget_ = best;
        return best;
    }

private:
    float lastTarget_ = 0;
    std::vector<const RoadThing*> things_;
};

}  // namespace

std::unique_ptr<SteeringPolicy> MakeOraclePolicy() { return std::make_unique<OraclePolicy>(); }
