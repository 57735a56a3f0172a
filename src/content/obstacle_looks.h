// What the kerbs and the bollard look like in each scenery theme: hay bales, hedges, dry-stone
// walls and farm gates on the meadow; timber barrels, sandbags, sandstone and ranch fences in the
// desert; ice blocks, snow banks, ice walls and ski fences on snow; the road works' own barrels,
// kerbs, barriers and signs at dusk. Only the mesh changes: the collider, the size, the
// behaviour and so every result of play stay the template's, whatever the theme. One shared mesh
// per kind and theme, so a level still draws each kind in one go.
#pragma once

#include "content/level_file.h"

class SceneObject;

// Gives `obstacle`, made from the template of the ordinary kind `kind`, the look of `theme`.
// Hazard kinds and objects without a mesh are left as they are.
void DressObstacle(SceneObject& obstacle, ObstacleKind kind, SceneryTheme theme);
