// A mesh as the GPU gets it: light and fog are worked out per vertex, so triangles longer than
// a few metres are halved along their longest edge until no edge is long (the mesh itself is
// left as it is). Needs no drawing API, so headless tests reach it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mesh.h"

// Edges longer than this are split, so the per-vertex fog and light follow the view closely enough.
constexpr float kLongestEdge = 12.0f;

struct SplitVertex {
    Vec3 position, normal;
    Color color;
};

struct SplitMesh {
    std::vector<SplitVertex> vertices;  // the mesh's own first, in order, then the midpoints
    std::vector<uint32_t> indices;      // three per triangle, each wound as the one it came from
    Vec3 centre{0};                     // of the mesh's bounds
    float radius = 0;                   // half the bounds' diagonal
};

// Triangles naming a vertex the mesh does not have are left out; a vertex without a normal
// faces up, one without a colour is white.
SplitMesh SplitLongTriangles(const Mesh& mesh);
