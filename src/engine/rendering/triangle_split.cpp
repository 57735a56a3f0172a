/*
 * Copies a mesh's vertices, then sends each usable triangle through a recursive halving that
 * appends midpoints to the same vertex list and finished triangles to the index list. Bounds come
 * from the mesh's own vertices, which is enough because midpoints lie between them.
 */
#include "engine/rendering/triangle_split.h"

#include <algorithm>
#include <tuple>

namespace {

// Opposed normals sum to nearly nothing, and dividing by that length would give a useless
// direction, so `a`'s normal stands in.
SplitVertex Midpoint(const SplitVertex& a, const SplitVertex& b) {
    Vec3 n = a.normal + b.normal;
    float len = glm::length(n);
    return {(a.position + b.position) * 0.5f, len > 1e-6f ? n / len : a.normal,
            Color((a.color.r + b.color.r) * 0.5f, (a.color.g + b.color.g) * 0.5f, (a.color.b + b.color.b) * 0.5f,
                  (a.color.a + b.color.a) * 0.5f)};
}

// Halves the longest edge until every edge is short, keeping the winding.
void Split(std::vector<SplitVertex>& verts, std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c, int depth) {
    float ab = glm::distance(verts[a].position, verts[b].position);
    float bc = glm::distance(verts[b].position, verts[c].position);
    float ca = glm::distance(verts[c].position, verts[a].position);
    float longest = std::max({ab, bc, ca});
    // The depth limit ends the recursion for enormous triangles: at most 2^16 = 65536 pieces come
    // from one, and those may still have long edges.
    if (longest <= kLongestEdge || depth >= 16) {
        out.insert(out.end(), {a, b, c});
        return;
    }
    // Rotate so that a-b is the longest edge.
    if (bc == longest) {
        std::tie(a, b, c) = std::make_tuple(b, c, a);
    } else if (ca == longest) {
        std::tie(a, b, c) = std::make_tuple(c, a, b);
    }
    // Vertices are named by index throughout because this append can reallocate the list and leave
    // references dangling.
    verts.push_back(Midpoint(verts[a], verts[b]));
    auto m = static_cast<uint32_t>(verts.size() - 1);
    Split(verts, out, a, m, c, depth + 1);
    Split(verts, out, m, b, c, depth + 1);
}

}  // namespace

SplitMesh SplitLongTriangles(const Mesh& m) {
    SplitMesh split;
    size_t n = m.vertices.size();
    std::vector<SplitVertex>& verts = split.vertices;
    verts.resize(n);
    Vec3 lo(1e30f), hi(-1e30f);
    for (size_t i = 0; i < n; ++i) {
        verts[i].position = m.vertices[i];
        verts[i].normal = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
        verts[i].color = i < m.colors.size() ? m.colors[i] : Color::White();
        lo = glm::min(lo, m.vertices[i]);
        hi = glm::max(hi, m.vertices[i]);
    }
    split.indices.reserve(m.indices.size());
    // An incomplete last triple is ignored: 7 indices give two triangles.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        if (m.indices[t] < n && m.indices[t + 1] < n && m.indices[t + 2] < n) {
            Split(verts, split.indices, m.indices[t], m.indices[t + 1], m.indices[t + 2], 0);
        }
    }
    split.centre = n ? (lo + hi) * 0.5f : Vec3(0);
    split.radius = n ? glm::length(hi - lo) * 0.5f : 0;
    return split;
}
