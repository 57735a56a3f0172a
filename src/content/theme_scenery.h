// What sets the themes apart beyond their colours: each theme's road edge (kerb stones on the
// meadow, a sandy shoulder strewn with rocks in the desert, snow banks over the kerb, a guard rail
// at dusk) and its set piece beside the road (a windmill, a rock arch over the road, a snowman by
// an igloo, a lighthouse). Low-poly meshes built in code; nothing here draws from the game's
// random numbers, so a level's play is the same whatever its theme.
#pragma once

#include <functional>
#include <string>

#include "content/level_file.h"
#include "platform/math.h"
#include "platform/mesh_builder.h"

class SceneObject;
class Transform;

// A fixed scramble of `i` into 0..1, another for each `salt`: uneven stones, lumps and trees,
// the same on every run and never drawn from the game's random numbers.
float Jitter(int i, int salt);

// A scene object under `parent` at `at` that shows the mesh `shape` makes: the scenery is built
// of these. With a `key` (MeshBuilder::Key of every value the shape depends on) the mesh is
// shared, so a level loaded again shows the one made the time before; with an empty key it is
// made afresh. In a run that draws nothing no mesh is made: only a drawing reads scenery.
SceneObject* ScenePiece(const std::string& name, Transform& parent, Vec3 at, const std::string& key,
                        const std::function<MeshBuilder()>& shape);

struct EdgeColours {
    Color kerbA, kerbB, ground;
};

// The two edges of the road from z = start to z = end, at x = ±edge.
void BuildRoadEdges(Transform& root, SceneryTheme theme, float start, float end, float edge, const EdgeColours& colours);
// The theme's set piece, about halfway along the track.
void BuildSetPiece(Transform& root, SceneryTheme theme, const LevelDescription& level, float edge);
