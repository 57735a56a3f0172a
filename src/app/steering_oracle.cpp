// The oracle: a player who sees 28 units of road ahead and knows every swinging obstacle's speed,
// and weighs every target across the road each frame: the steady bot for tests and demos, not a
// measure of difficulty. It wants 0.35 units of room beside an obstacle and, offered less, takes
// the knock that looks cheapest, so a gap with just that much room can beat it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/steering.h"
#include "platform/time.h"
#include "track/ObstacleSideMover.h"

namespace {

constexpr float kCarHalfWidth = 0.65f;
constexpr float kBorder = 1.85f;
constexpr float kSpeed = 10.0f;       // units per second: 0.2 per 0.02 s step
constexpr float kLookAhead = 28.0f;
constexpr float kSteerRate = 4.0f;    // the car closes on its target x at this rate per second

// Where the car would be `t` seconds from now when steered towards `target` from `x0`.
float CarXAt(float x0, float target, float t) { return target + (x0 - target) * std::exp(-kSteerRate * t); }

float ThingXAt(const RoadThing& thing, float t) {
    if (!thing.mover || !thing.mover->_move) return thing.x;
    return 2.0f * thing.mover->Dir() * std::sin(thing.mover->SideSpeed() * (Time::GameTime() + t));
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
                float t = std::max(0.0f, (dz + lead) / kSpeed);
                float gap = std::abs(CarXAt(x0, target, t) - ThingXAt(thing, t));
                float clearance = gap - (kCarHalfWidth + thing.halfWidth);
                if (clearance < 0.35f) score -= (1000.0f + 200.0f * (0.35f - clearance)) / (1.0f + t);
            }
            continue;
        }
        if (dz < -0.5f) continue;
        float t = std::max(0.0f, dz / kSpeed);
        float gap = std::abs(CarXAt(x0, target, t) - thing.x);
        float reach = kCarHalfWidth + thing.halfWidth;
        // Aim at the middle of a thing: a touch at the very edge is easily missed.
        if (gap < reach) score += (thing.kind == RoadThing::RoadPart ? 40.0f : 8.0f) * (1.0f - 0.5f * gap / reach) / (1.0f + t);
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
            float target = -kBorder + 2.0f * kBorder * static_cast<float>(i) / 24.0f;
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
