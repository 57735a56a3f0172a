#include "track/TrackHazard.h"

#include <algorithm>
#include <cmath>

#include "assembly/CarDecompositor.h"
#include "platform/haptics.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/transform.h"
#include "track/HazardMotion.h"

using namespace hazard_motion;

namespace {
// A car scraping along a hazard touches it again and again; within this many seconds of a hit
// a touch costs nothing more.
constexpr double kScrapeGrace = 0.6;
}  // namespace

float TrackHazard::BlockingXAt(float) const { return GetTransform().Position().x; }

float TrackHazard::Cycle() const { return CycleAt(clock_, period, phase); }

float TrackHazard::CycleAhead(float secondsAhead) const { return CycleAt(clock_ + secondsAhead, period, phase); }

void TrackHazard::OnStart() {
    if (!Moves()) return;
    clock_ = 0;
    Pose(Cycle());
    // The clock counts one period and starts again, without end: the hazard's whole motion is a
    // pose of where its clock stands.
    Tween::Float([this] { return clock_; },
                 [this](float v) {
                     clock_ = v;
                     Pose(Cycle());
                 },
                 period, period, this)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Restart);
}

void TrackHazard::Touched(SceneObject& other) {
    CarDecompositor* decompositor = other.GetComponent<CarDecompositor>();
    if (!decompositor) return;
    double now = Time::GameTimeExact();
    if (now - lastHit_ < kScrapeGrace) return;
    lastHit_ = now;
    Haptics::Medium();
    int knocks = Random::Range(FewestKnocks(), MostKnocks() + 1);
    for (int i = 0; i < knocks; ++i) decompositor->DecomposeAppropriatePart();
}

void HazardPiece::OnTriggerContact(Collider& other) {
    if (TrackHazard* h = hazard.Get()) h->Touched(other.Owner());
}

// ---- sliding block ----

float SlidingBlock::BlockingXAt(float secondsAhead) const { return centre + travel * SlideOffset(CycleAhead(secondsAhead)); }

std::vector<HazardSight> SlidingBlock::Sights() const {
    return {{BlockingXAt(0), GetTransform().Position().z, halfWidth, 0.4f, true}};
}

void SlidingBlock::Pose(float cycle) {
    Transform& t = GetTransform();
    Vec3 p = t.Position();
    t.SetPosition(Vec3(centre + travel * SlideOffset(cycle), p.y, p.z));
}

// ---- pendulum ----

float Pendulum::BlockingXAt(float secondsAhead) const { return pivotX + travel * SwingOffset(CycleAhead(secondsAhead)); }

std::vector<HazardSight> Pendulum::Sights() const {
    return {{BlockingXAt(0), GetTransform().Position().z, kBallRadius, kBallRadius, true}};
}

void Pendulum::Pose(float cycle) {
    if (!arm) return;
    // The ball's x follows the swing exactly; the arm's angle is what puts it there.
    float s = std::clamp(travel * SwingOffset(cycle) / kChain, -1.0f, 1.0f);
    arm->SetLocalEulerAngles(Vec3(0, 0, std::asin(s) * 57.29578f));
}

// ---- barrier gate ----

float BarrierGate::BlockingXAt(float secondsAhead) const {
    if (GateLift(CycleAhead(secondsAhead), openShare) >= kGateBlocksBelow) return kNowhere;
    return side * (kHingeX - 0.5f * armLength - 0.25f);
}

std::vector<HazardSight> BarrierGate::Sights() const {
    return {{side * (kHingeX - 0.5f * armLength - 0.25f), GetTransform().Position().z, 0.5f * armLength, 0.2f, true}};
}

void BarrierGate::Pose(float cycle) {
    float lift = GateLift(cycle, openShare);
    // The arm points across the road from its hinge; lifted, it stands up beside the road.
    if (arm) arm->SetLocalEulerAngles(Vec3(0, 0, -side * 80.0f * lift));
    if (SceneObject* c = armCollider.Get()) {
        if (Collider* collider = c->GetComponent<Collider>()) collider->SetEnabled(lift < kGateBlocksBelow);
    }
}

// ---- lane split and narrows ----

std::vector<HazardSight> LaneSplit::Sights() const {
    Vec3 p = GetTransform().Position();
    std::vector<HazardSight> sights;
    for (float along = 0.5f; along < length; along += 1.0f) sights.push_back({p.x, p.z + along, kHalfWidth, 0.5f, false});
    sights.push_back({p.x, p.z + length, kHalfWidth, 0.5f, false});
    return sights;
}

std::vector<HazardSight> RoadNarrows::Sights() const {
    constexpr float kEdge = 2.7f;
    Vec3 p = GetTransform().Position();
    std::vector<HazardSight> sights;
    for (float along = 0.5f; along < length; along += 1.0f) {
        float left = 0, right = 0;
        NarrowsOpenAt({centre, gap, length}, along, kEdge, left, right);
        if (left > -kEdge + 0.05f) sights.push_back({0.5f * (left - kEdge), p.z + along, 0.5f * (left + kEdge), 0.5f, false});
        if (right < kEdge - 0.05f) sights.push_back({0.5f * (right + kEdge), p.z + along, 0.5f * (kEdge - right), 0.5f, false});
    }
    return sights;
}
