// The level check's view of the moving and long hazards: where each can be over its whole cycle,
// where it is at a moment, and the checks that it fits the road and that some line passes it
// whenever the car arrives.
#pragma once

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

// A hazard that does not fit: off the road, a lane too narrow for the car, an item inside it.
std::optional<std::string> FindHazardFitProblem(const LevelDescription& level);
// About every hazard, the road from a little before it to a little after: whatever moment the car
// arrives, a line the car can steer must pass every obstacle there without a touch.
std::optional<std::string> FindHazardLineProblem(const LevelDescription& level);
