// Players as people play: they see only the road the camera shows, and less of it the less
// practised they are; they act a moment after they decide; their aim wanders; they drift back to
// the middle of the road when nothing asks them to be elsewhere; and they guess where a swinging
// obstacle is going instead of knowing it. Levels are rated by these, not by the oracle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "autoplay/steering.h"
#include "content/level_file.h"
#include "content/level_measures.h"
#include "platform/time.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// How far ahead the road reads clearly on the default portrait camera: it sits 18.5 units behind
// the car, so 20 units ahead of the car things look half the size they do beside it, and smaller
// further on into the fog. A fixed figure, not the live camera, so a rating does not move with the
// screen's shape or a change to the camera.
constexpr float kCameraShows = 20.0f;
// A swing takes about five seconds there and back; a practised player starts from that feel and
// reads each swing's pace as it watches it.
constexpr float kFeltSwingSpeed = 1.25f;

enum class Foresight {
    Now,       // a swinging obstacle will be where it is now
    Drift,     // it keeps going the way it goes, for a moment
    Swing,     // it swings back and forth about the middle
};

struct Profile {
    float reaction;      // seconds from a decision to the finger acting on it
    float lookAhead;     // units of road ahead the player takes in
    float glance;        // seconds between decisions
    float lapse;         // chance that a glance changes nothing: the player was not looking
    float aimNoise;      // how far the aim wanders, in units across the road (standard deviation)
    float centring;      // pull towards the middle of the road, per unit off centre
    float margin;        // room the player wants between the car and an obstacle
    float fingerStep;    // pixels per frame on a 540-pixel-wide screen
    float commit;        // seconds ahead within which an obstacle shapes the line taken now
    Foresight foresight;
    float tremor;        // how far the resting finger wobbles, in units across the road (standard deviation)
};

// Draws a player's own noise: independent of the engine's random source, so two players on the
// same seed meet the same road, and the same from one standard library to another.
class Noise {
public:
    explicit Noise(uint64_t seed) : bits_(seed) {}
    float Uniform() { return static_cast<float>(bits_() >> 40) / static_cast<float>(1 << 24); }
    float Normal() {
        float u = std::max(Uniform(), 1e-7f), v = Uniform();
        return std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
    }

private:
    std::mt19937_64 bits_;
};

class PeoplePolicy : public SteeringPolicy {
public:
    PeoplePolicy(const Profile& profile, uint64_t seed) : p_(profile), noise_(seed) {}

    void BeginLevel(const std::vector<RoadThing>& road) override {
        seenX_.assign(road.size(), std::numeric_limits<float>::quiet_NaN());
        seenVx_.assign(road.size(), 0.0f);
        pace_.assign(road.size(), kFeltSwingSpeed);
        pending_.clear();
        nextGlance_ = 0;
    }

    void Pressed(float carX) override {
        aim_ = carX;
        acting_ = carX;
        wobble_ = 0;
        pending_.clear();
    }

    float Target(const DriveView& view) override {
        Watch(view);
        if (view.frame >= nextGlance_) {
            nextGlance_ = view.frame + std::max(1, static_cast<int>(std::lround(p_.glance / kFrame)));
            if (noise_.Uniform() >= p_.lapse) {
                aim_ = std::clamp(Decide(view) + p_.aimNoise * noise_.Normal(), -kLevelRoadHalfWidth, kLevelRoadHalfWidth);
                pending_.push_back({view.frame + static_cast<long long>(std::lround(p_.reaction / kFrame)), aim_});
            }
        }
        while (!pending_.empty() && pending_.front().at <= view.frame) {
            acting_ = pending_.front().x;
            pending_.erase(pending_.begin());
        }
        // The finger never holds quite still: a slow wobble about where it means to be.
        wobble_ = 0.9f * wobble_ + 0.436f * p_.tremor * noise_.Normal();
        return std::clamp(acting_ + wobble_, -kLevelRoadHalfWidth, kLevelRoadHalfWidth);
    }

    float FingerStep() const override { return p_.fingerStep; }

private:
    struct Decision {
        long long at;
        float x;
    };

    // Swinging obstacles are watched as they move: their speed across the road is what the
    // player has seen of it, frame to frame.
    void Watch(const DriveView& view) {
        for (size_t i = 0; i < view.road.size() && i < seenX_.size(); ++i) {
            const RoadThing& thing = view.road[i];
            if (thing.z > view.car.z + p_.lookAhead) break;
            if (!thing.mover) continue;
            float x = thing.CurrentX();
            if (!std::isnan(seenX_[i])) seenVx_[i] = (x - seenX_[i]) / kFrame;
            seenX_[i] = x;
            // Across the middle a swing shows its pace best: speed over the room left to go.
            if (std::abs(x) < 1.5f) {
                float pace = std::clamp(std::abs(seenVx_[i]) / std::sqrt(kLevelSwingReach * kLevelSwingReach - x * x), 0.8f, 1.8f);
                pace_[i] += 0.1f * (pace - pace_[i]);
            }
        }
    }

    float GuessX(size_t i, const RoadThing& thing, float t) const {
        // A hazard's rhythm shows: a beginner sees where it is, a casual player where it is
        // heading for a moment, a practised one where its rhythm takes it.
        if (thing.hazard) {
            switch (p_.foresight) {
                case Foresight::Now: return thing.XIn(0);
                case Foresight::Drift: return thing.XIn(std::min(t, 0.5f));
                case Foresight::Swing: return thing.XIn(t);
            }
        }
        if (!thing.mover) return thing.x;
        float x = std::isnan(seenX_[i]) ? thing.CurrentX() : seenX_[i];
        float vx = seenVx_[i];
        switch (p_.foresight) {
            case Foresight::Now: return x;
            case Foresight::Drift: return std::clamp(x + vx * std::min(t, 0.5f), -kLevelSwingReach, kLevelSwingReach);
            case Foresight::Swing: {
                float phase = std::atan2(x * pace_[i], vx);
                return kLevelSwingReach * std::sin(phase + pace_[i] * t);
            }
        }
        return x;
    }

    float Decide(const DriveView& view) {
        const Vec3& car = view.car;
        float best = aim_, bestScore = -std::numeric_limits<float>::max();
        for (int k = 0; k <= 24; ++k) {
            float target = -kLevelRoadHalfWidth + 2.0f * kLevelRoadHalfWidth * static_cast<float>(k) / 24.0f;
            float score = -0.3f * std::abs(target - aim_) - p_.centring * std::abs(target);
            for (size_t i = 0; i < view.road.size(); ++i) {
                const RoadThing& thing = view.road[i];
                float dz = thing.z - car.z;
                if (dz < -1.5f) continue;
                if (dz > p_.lookAhead) break;
                if (!thing.StillThere()) continue;
                score += Weigh(i, thing, dz, car.x, target);
            }
            if (score > bestScore) {
                bestScore = score;
                best = target;
            }
        }
        return best;
    }

    float Weigh(size_t i, const RoadThing& thing, float dz, float x0, float target) const {
        if (thing.kind == RoadThing::Obstacle) {
            // A touch is what counts; short of it, less room is less comfortable, so between two
            // obstacles the player keeps to the middle.
            float penalty = 0;
            for (float lead = -1.6f; lead <= 1.6f; lead += 0.8f) {
                float t = std::max(0.0f, (dz + lead) / kLevelCarSpeed);
                float gap = std::abs(CarXAt(x0, target, t) - GuessX(i, thing, t));
                float clearance = gap - (kLevelCarHalfWidth + thing.halfWidth);
                float unease = 0;
                if (clearance < 0) {
                    unease = 1000.0f - 400.0f * clearance;
                } else if (clearance < p_.margin) {
                    float shortBy = (p_.margin - clearance) / p_.margin;
                    unease = 300.0f * shortBy * shortBy;
                }
                // Further off, there will be time to swerve later: diamonds on the way are not
                // given up for it yet.
                float later = std::clamp(1.0f - (t - p_.commit) / 0.6f, 0.0f, 1.0f);
                penalty += later * unease / (1.0f + t);
            }
            return -penalty;
        }
        return PickupPull(thing, dz, x0, target);
    }

    Profile p_;
    Noise noise_;
    float aim_ = 0;
    float acting_ = 0;
    float wobble_ = 0;
    long long nextGlance_ = 0;
    std::vector<Decision> pending_;
    std::vector<float> seenX_;
    std::vector<float> seenVx_;
    std::vector<float> pace_;
};

// People's figures, not a bot's: a practised player reacts in about a quarter of a second and a
// beginner in nearly half, everybody looks away now and then, and a fingertip on glass lands a
// millimetre or more from where it is meant (a unit across the road is about 9 mm of a phone's
// screen) and wobbles while it rests. The README says how to fit them to recorded plays.
//                     reaction  look ahead             glance lapse aim   centre margin step  commit foresight          tremor
const Profile kNovice{0.42f, 0.65f * kCameraShows, 0.25f, 0.12f, 0.30f, 0.6f, 0.20f, 9.0f, 1.0f, Foresight::Now, 0.07f};
const Profile kCasual{0.32f, 0.80f * kCameraShows, 0.15f, 0.06f, 0.22f, 0.3f, 0.30f, 11.0f, 0.9f, Foresight::Drift, 0.05f};
const Profile kExpert{0.24f, 1.00f * kCameraShows, 0.10f, 0.03f, 0.14f, 0.1f, 0.35f, 13.0f, 0.8f, Foresight::Swing, 0.03f};

}  // namespace

std::unique_ptr<SteeringPolicy> MakePeoplePolicy(const std::string& name, unsigned long long seed) {
    // Each profile draws from its own stream for the same seed.
    uint64_t salt = 0;
    for (char c : name) salt = salt * 131 + static_cast<unsigned char>(c);
    uint64_t mixed = seed * 0x9E3779B97F4A7C15ull ^ salt;
    if (name == "novice") return std::make_unique<PeoplePolicy>(kNovice, mixed);
    if (name == "casual") return std::make_unique<PeoplePolicy>(kCasual, mixed);
    if (name == "expert") return std::make_unique<PeoplePolicy>(kExpert, mixed);
    return nullptr;
}
