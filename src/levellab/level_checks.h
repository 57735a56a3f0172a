// Playability of a level beyond its file's structure: a level that loads can still be one no
// player can win (a kerb across the whole road) or one that is won or lost before the player can
// do anything (a bollard before the first road part). Shared by the level check and the level
// maker, which must not make what the check refuses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/level_file.h"
#include "content/level_measures.h"

// Where an obstacle stands on the road: across x and along z, as its collider does.
struct Footprint {
    float x0, x1, z0, z1;
};
Footprint ObstacleFootprint(const LevelObstacle& obstacle);
// A swinging obstacle passes over the whole road between these.
Footprint SwingFootprint(const LevelObstacle& obstacle);

// The JSON paths of the file's entries, as the level check names them.
std::string ObstaclePath(const LevelObstacle& obstacle);
std::string RoadPartPath(const LevelItemPlacement& item);
std::string DiamondPath(const LevelItemPlacement& item);

// The first thing that makes the level unplayable, as "$.obstacles[3]: …"; none when it plays.
std::optional<std::string> FindPlayabilityProblem(const LevelDescription& level);
