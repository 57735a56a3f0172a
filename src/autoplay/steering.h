// How the autopilot's player steers. The driver (autopilot.h) answers forms, presses buttons and
// holds the finger on the screen; a steering policy decides, frame by frame, where that player
// wants the car. Policies differ in what they see and how well they act on it.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/level_measures.h"
#include "platform/math.h"
#include "platform/object.h"

class ObstacleSideMover;
class SceneObject;
class TrackHazard;

// One thing on the road, seen once when a level starts: road parts, diamonds and obstacles stay
// where they are (a swinging obstacle's path is seen from its swing), so each frame only asks
// whether a thing is still there.
struct RoadThing {
    enum Kind { RoadPart, Obstacle, Gem } kind;
    float x, z, halfWidth;  // half the width it shows
    Ref<SceneObject> object;
    Ref<ObstacleSideMover> mover;
    // Half its collider's extent across and along the road: what a touch is measured against.
    float reachX = 0, reachZ = 0;
    Ref<TrackHazard> hazard;  // a moving hazard, which says where it will block

    bool StillThere() const;
    // Where the thing is across the road now, a swinging obstacle included.
    float CurrentX() const;
    // Where it will be across the road `seconds` from now, for a player who knows every swing.
    float XIn(float seconds) const;
};

// How much of the car's offset from its target is left `t` seconds from now.
inline float SteerDecay(float t) { return std::exp(-kLevelCarSteerRate * t); }
// Where the car is then, steered towards `target` from `x0`, given that decay.
inline float CarXAtDecay(float x0, float target, float decay) { return target + (x0 - target) * decay; }
// Where the car is `t` seconds from now when steered towards `target` from `x0`.
inline float CarXAt(float x0, float target, float t) { return CarXAtDecay(x0, target, SteerDecay(t)); }

// When the car reaches a road part or a diamond `dz` ahead, and how far it will have steered by
// then: the same whatever the target, so a player weighing many targets works it out once.
struct PickupMoment {
    bool ahead = false;  // not passed yet
    float t = 0;
    float decay = 0;
};
PickupMoment PickupMomentAt(float dz);

// What a road part or a diamond `dz` ahead is worth to a player steering to `target` with the car
// at `x0`: more for a road part, more the nearer and the closer to its middle the car would
// pass; nothing for one the car would miss or has passed. Every player values pickups alike.
float PickupPull(const RoadThing& thing, float dz, float x0, float target);
// The same, the moment worked out beforehand.
float PickupPull(const RoadThing& thing, const PickupMoment& moment, float x0, float target);

// The road as the driver hands it to a policy on a driving frame.
struct DriveView {
    Vec3 car;                             // the main car's position
    float yaw;                            // degrees the car is turned off straight ahead
    const std::vector<RoadThing>& road;   // everything surveyed at the level start, nearest first
    long long frame;
};

class SteeringPolicy {
public:
    virtual ~SteeringPolicy() = default;
    // False for a player who never touches the screen while driving.
    virtual bool Steers() const { return true; }
    // A new level has started; its road is surveyed.
    virtual void BeginLevel(const std::vector<RoadThing>&) {}
    // The finger went down with the car at `carX`.
    virtual void Pressed(float carX) = 0;
    // Where the player wants the car this frame, in world x.
    virtual float Target(const DriveView& view) = 0;
    // How far the finger slides in one frame, in pixels of a 540-pixel-wide screen.
    virtual float FingerStep() const { return 14.0f; }
};

// The policies by name: "oracle" sees the whole road ahead and every swing exactly (tests and
// demos); "novice", "casual", "expert" play like people; "straight" never touches the screen.
// `seed` feeds a policy's own noise, apart from the engine's random source. Returns none for an
// unknown name.
std::unique_ptr<SteeringPolicy> MakeSteeringPolicy(const std::string& name, unsigned long long seed = 0);
const std::vector<std::string>& SteeringPolicyNames();
// The profiles that model people, the ones a level is rated with.
const std::vector<std::string>& PeopleProfileNames();
