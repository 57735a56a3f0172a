// The level check's view of the moving and long hazards: where each can be over its whole cycle,
// where it is at a moment, and the checks that it fits the road and that some line passes it
// whenever the car arrives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/level_file.h"

struct Footprint;

// Everything the hazard can cover over its cycle.
Footprint HazardFootprint(const LevelObstacle& o);
// The boxes it covers `seconds` into the level (a stretch that narrows is many boxes; a lifted
// gate none).
void HazardBoxesAt(const LevelObstacle& o, float seconds, std::vector<Footprint>& out);

// Where an obstacle stands `seconds` after the car enters a stretch of road.
using ObstacleBoxesAt = std::function<void(const LevelObstacle&, float seconds, std::vector<Footprint>&)>;
// How quickly a player can move the car across the road, in units a second: the steering closes
// on its target at kLevelCarSteerRate, and a swerve of two units takes about half a second.
constexpr float kSwerveSpeed = 3.2f;
// Walks the stretch [z0, z1], entered `start` seconds into the level, keeping the centres the car
// can be at without touching any of `near` (placed by `boxesAt`) and can steer to from the step
// before; returns the z where none is left, with the obstacle last in the way, or a negative number.
float FirstDeadEnd(const std::vector<const LevelObstacle*>& near, float z0, float z1, float start,
                   const ObstacleBoxesAt& boxesAt, const LevelObstacle*& culprit);

// A hazard that does not fit: off the road, a lane too narrow for the car, an item inside it.
std::optional<std::string> FindHazardFitProblem(const LevelDescription& level);
// About every hazard, the road from a little before it to a little after: whatever moment the car
// arrives, a line the car can steer must pass every obstacle there without a touch.
std::optional<std::string> FindHazardLineProblem(const LevelDescription& level);
