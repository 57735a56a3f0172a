// What the kerbs, the bollard and the long walls look like in each scenery theme: hay bales, hedges, dry-stone
// walls and farm gates on the meadow; timber barrels, sandbags, sandstone and ranch fences in the
// desert; ice blocks, snow banks, ice walls and ski fences on snow; the road works' own barrels,
// kerbs, barriers and signs at dusk. Only the mesh changes: the collider, the size, the
// behaviour and so every result of play stay the template's, whatever the theme. One shared mesh
// per kind and theme, so a level still draws each kind in one go.
#pragma once

#include "content/level_file.h"
#include "platform/math.h"

class MeshBuilder;
class SceneObject;

// Gives `obstacle`, made from the template of the ordinary kind `kind`, the look of `theme`.
// Hazard kinds and objects without a mesh are left as they are.
void DressObstacle(SceneObject& obstacle, ObstacleKind kind, SceneryTheme theme);

// One block of a wall that runs along the road (a lane split, a narrowing road) in the theme's
// material: a hedge, sandstone, a ploughed snow bank; `size` centred at `at`, `i` counting the
// blocks along the wall. Returns false for the road works at dusk, whose concrete the hazard
// builds itself. Looks only: the wall's colliders are its own.
bool WallBlock(MeshBuilder& m, SceneryTheme theme, Vec3 size, Vec3 at, int i);

// The sliding block `width` across as the theme builds it (a hay wagon, a mine cart, ice on a
// sled), `warn` marking it; false for the road works at dusk, whose striped block the hazard
// builds itself. Its looks stand on the road within the block's collider.
bool SliderLook(MeshBuilder& m, SceneryTheme theme, float width, Color warn);
