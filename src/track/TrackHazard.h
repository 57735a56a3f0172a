// Hazards that move or stretch along the road: a sliding block, a pendulum, a barrier gate, a
// wall that splits the road into two lanes, and a stretch where the road narrows. Unlike the
// kerbs and bollards, a moving one runs on its own clock (a tween over one cycle of its motion,
// started with the level) and says where it will block the road a moment from now, so a bot that
// watches the road can reckon with it. A hazard knocks a few parts off per touch and, once it has
// hit, lets the car scrape along it for a moment before it hits again.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/scene_object.h"
#include "platform/tween.h"

// Where a hazard stands in a bot's eye: one place along the road, a centre across it and a half
// width. A long hazard is seen as several of these, a unit or so apart.
struct HazardSight {
    float x, z, halfWidth, halfDepth;
    bool moving;  // its x changes: ask the hazard where it blocks at a moment
};

class TrackHazard : public Behaviour {
public:
    // Across the road when nothing is blocking: far off any car.
    static constexpr float kNowhere = 1.0e4f;

    // The centre across the road of what blocks `secondsAhead` from now, or kNowhere.
    virtual float BlockingXAt(float secondsAhead) const;
    virtual std::vector<HazardSight> Sights() const = 0;
    // Where in its cycle the hazard is now, from 0 up to 1.
    float Cycle() const;

    // Level-file settings, set by the level's builder before the first frame.
    float period = 4;
    float phase = 0;

    // Called by the hazard's colliders (HazardPiece) when something touches them.
    void Touched(SceneObject& other);

protected:
    void OnStart() override;
    // The parts one touch knocks off, drawn from fewest to most inclusive.
    virtual int FewestKnocks() const { return 2; }
    virtual int MostKnocks() const { return 4; }
    // Moving hazards show themselves at `cycle` (0..1) on every step of their clock.
    virtual bool Moves() const { return false; }
    virtual void Pose(float cycle) { (void)cycle; }
    // The cycle `secondsAhead` from now.
    float CycleAhead(float secondsAhead) const;

private:
    float clock_ = 0;   // seconds since the level started, as the clock's tween counts them
    double lastHit_ = -1.0e9;
};

// On each collider of a hazard: hands its contacts to the hazard it belongs to.
class HazardPiece : public Behaviour {
public:
    Ref<TrackHazard> hazard;

protected:
    void OnTriggerContact(Collider& other) override;
};

// A block sliding to and fro across the road between centre - travel and centre + travel.
class SlidingBlock : public TrackHazard {
public:
    float centre = 0, travel = 1, halfWidth = 0.6f;
    float BlockingXAt(float secondsAhead) const override;
    std::vector<HazardSight> Sights() const override;

protected:
    bool Moves() const override { return true; }
    void Pose(float cycle) override;
};

// A heavy ball on a chain under a gantry, swinging across the road.
class Pendulum : public TrackHazard {
public:
    float pivotX = 0, travel = 1.5f;
    static constexpr float kBallRadius = 0.5f;
    static constexpr float kChain = 3.6f;  // pivot to ball centre
    static constexpr float kPivotHeight = 4.3f;
    Ref<Transform> arm;  // turns about the pivot; the ball hangs at its end
    float BlockingXAt(float secondsAhead) const override;
    std::vector<HazardSight> Sights() const override;

protected:
    int MostKnocks() const override { return 5; }
    bool Moves() const override { return true; }
    void Pose(float cycle) override;
};

// A barrier arm hinged just off one edge of the road: down across part of the road, then lifted
// clear for the open share of its cycle.
class BarrierGate : public TrackHazard {
public:
    float side = -1;       // the edge it is hinged at: -1 left, +1 right
    float armLength = 2;   // across the road from the edge
    float openShare = 0.5f;
    static constexpr float kHingeX = 2.95f;
    Ref<Transform> arm;
    Ref<SceneObject> armCollider;
    float BlockingXAt(float secondsAhead) const override;
    std::vector<HazardSight> Sights() const override;

protected:
    bool Moves() const override { return true; }
    void Pose(float cycle) override;
};

// A low wall along the road from z to z + length: a lane on each side of it.
class LaneSplit : public TrackHazard {
public:
    float length = 10;
    static constexpr float kHalfWidth = 0.18f;
    std::vector<HazardSight> Sights() const override;

protected:
    int FewestKnocks() const override { return 1; }
    int MostKnocks() const override { return 3; }
};

// Barriers closing in from both edges: the road narrows to `gap` about `centre` and opens again.
class RoadNarrows : public TrackHazard {
public:
    float centre = 0, gap = 2.4f, length = 12;
    std::vector<HazardSight> Sights() const override;

protected:
    int FewestKnocks() const override { return 1; }
    int MostKnocks() const override { return 2; }
};
