// Exact contact sets, per pair of colliders. Bullet's manifolds keep points after two shapes
// part, so a pair counts as touching only through points at (or, for solids, very near) zero
// distance: trigger pairs get a fresh narrow-phase test after the step, solid pairs are read
// from the points the solver worked with in the step. The touching pairs are compared with the
// previous step's to find what began and what ended.
#pragma once

#include <array>
#include <vector>

#include "platform/physics.h"

class PhysicsWorld;
struct PhysicsColliderState;

// Solid shapes closer than this count as touching, so that a resting body does not flicker in
// and out of contact; trigger overlaps are exact.
constexpr float kTouchDistance = 0.01f;
// A kinematic body that moves further than its thinnest shape in one step may jump over a thin
// trigger: its move is swept. Moves longer than this are placements, not motion.
constexpr float kLongestSweep = 2.0f;

struct PairKey {
    unsigned long long seqA = 0;  // the older collider
    unsigned long long seqB = 0;
    bool trigger = false;

    bool SameKey(const PairKey& o) const { return seqA == o.seqA && seqB == o.seqB; }
    bool KeyBefore(const PairKey& o) const { return seqA != o.seqA ? seqA < o.seqA : seqB < o.seqB; }
};

struct PairContact {
    PairKey key;
    bool dropped = false;  // its enter was not delivered, so it must not exit either
    int pointCount = 0;
    std::array<ContactPoint, 4> points;  // normals point from B towards A
};

class ContactTracker {
public:
    // After the step: every touching collider pair.
    void Detect(PhysicsWorld& world);
    // Tells the behaviours what began and ended since the last delivered step.
    void Deliver(PhysicsWorld& world);

private:
    void DeliverSide(PhysicsColliderState& self, PhysicsColliderState& other, const PairKey& key,
                     const PairContact* contact, bool selfIsA, bool enter);

    void DetectSweeps(PhysicsWorld& world);
    bool Touching(const PairKey& key) const;  // at the start or the end of this step

    std::vector<PairContact> current_;  // in the order found
    std::vector<PairKey> passedThrough_;  // trigger pairs crossed within this step, by key
    std::vector<unsigned> order_;       // current_ by key
    std::vector<PairKey> previous_;     // by key
};
