// Builds the moving and long hazards of a level file into a level scene: each one's look, its
// colliders and its behaviour, set from the file's fields.
#pragma once

#include "content/level_file.h"
#include "platform/math.h"

class SceneObject;
class Transform;

// The colours a theme gives its hazards.
struct HazardLook {
    Color metal, warn, stripe, concrete;
};

// Adds the hazard `o` (a kind IsHazardKind accepts) under `root`; returns its object. The long
// walls are built of the theme's own blocks.
SceneObject* BuildHazard(Transform& root, const LevelObstacle& o, const HazardLook& look, SceneryTheme theme);
