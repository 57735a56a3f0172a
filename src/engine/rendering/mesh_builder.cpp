/*
 * Appends simple shapes to one growing mesh, baking each placement into the vertices, and hands
 * the result out as a shared mesh. Shapes are wound so that cross(b - a, c - a) points outwards; a
 * mirroring placement reverses that, so two corners are swapped beforehand to make up for it. Flat
 * shapes end in AddPlacedTriangle, which gives a triangle its own three vertices, while round ones
 * go through AddPatch and share theirs. Shared puts a cache found by key in front of Build, and
 * Trim keeps that cache within a budget.
 */
#include "platform/mesh_builder.h"

#include <array>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The sign tells whether an odd number of axes is reversed: scale (-1, 1, 1) gives -1 and mirrors,
// while (-1, -1, 1) gives 1 and is only a half turn.
bool Mirrors(const Mat4& m) { return glm::determinant(glm::mat3(m)) < 0; }

// Transforms a shape-space point and normal into mesh space.
struct Xform {
    Mat4 m;
    glm::mat3 normal;
    bool mirrored;
    // Normals take the inverse transpose so that they stay square to a surface scaled unevenly.
    // With scale (2, 1, 1) the tangent (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0)
    // becomes (0.5, 1, 0), whose dot product is still 0.
    explicit Xform(const Mat4& matrix)
        : m(matrix), normal(glm::transpose(glm::inverse(glm::mat3(matrix)))), mirrored(Mirrors(matrix)) {}
    Vec3 Point(Vec3 p) const { return Vec3(m * Vec4(p, 1)); }
    Vec3 Normal(Vec3 n) const {
        Vec3 t = normal * n;
        float len = glm::length(t);
        return len > 1e-12f ? t / len : Vec3(0, 1, 0);
    }
};

// Appends an indexed patch whose triangles are turned to face away from `centre` (every
// round shape here is convex around its centre).
void AddPatch(Mesh& mesh, const std::vector<Vec3>& points, const std::vector<Vec3>& normals,
              const std::vector<uint32_t>& tris, Color color, const Xform& x, Vec3 centre = Vec3(0)) {
    auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t i = 0; i < points.size(); ++i) {
        mesh.vertices.push_back(x.Point(points[i]));
        mesh.normals.push_back(x.Normal(normals[i]));
        mesh.colors.push_back(color);
    }
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        uint32_t a = tris[t], b = tris[t + 1], c = tris[t + 2];
        Vec3 pa = points[a], pb = points[b], pc = points[c];
        Vec3 n = glm::cross(pb - pa, pc - pa);
        // Only the triangle is dropped; its vertices stay in the mesh, so the numbering of the
        // others holds.
        if (glm::dot(n, n) < 1e-14f) continue;  // pole slivers
        bool flip = glm::dot(n, (pa + pb + pc) / 3.0f - centre) < 0;
        if (x.mirrored) flip = !flip;
        if (flip) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {base + a, base + b, base + c});
    }
}

// Smooth per-vertex normals, area weighted, for meshes that come without any.
std::vector<Vec3> SmoothNormals(const Mesh& mesh) {
    std::vector<Vec3> n(mesh.vertices.size(), Vec3(0));
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        // The cross product keeps its full length, twice the triangle's area, so that larger
        // triangles pull harder on the normals they share.
        Vec3 f = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    for (auto& v : n) {
        float len = glm::length(v);
        v = len > 1e-12f ? v / len : Vec3(0, 1, 0);
    }
    return n;
}

}  // namespace

Mat4 Placement::Matrix() const {
    Mat4 m = glm::translate(Mat4(1), position);
    m = m * glm::mat4_cast(math::Euler(eulerDegrees));
    return glm::scale(m, scale);
}

namespace {
Vec3 Placed(const Mat4& m, Vec3 p) { return Vec3(m * Vec4(p, 1)); }
}  // namespace

// Keeps the order of the corners, so a caller with a mirroring matrix must have swapped two of
// them already.
void MeshBuilder::AddFlatTriangle(Vec3 a, Vec3 b, Vec3 c, Color color, const Mat4& m) {
    AddPlacedTriangle(Placed(m, a), Placed(m, b), Placed(m, c), color);
}

// The normal comes from the placed corners and so follows their order. A triangle with no area is
// left out whole, vertices included, unlike in AddPatch.
void MeshBuilder::AddPlacedTriangle(Vec3 wa, Vec3 wb, Vec3 wc, Color color) {
    Vec3 n = glm::cross(wb - wa, wc - wa);
    float len = glm::length(n);
    if (len < 1e-12f) return;
    n /= len;
    auto base = static_cast<uint32_t>(mesh_.vertices.size());
    for (Vec3 p : {wa, wb, wc}) {
        mesh_.vertices.push_back(p);
        mesh_.normals.push_back(n);
        mesh_.colors.push_back(color);
    }
    mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

// Corners in order around the face; the quad is turned to face away from the shape's centre.
// `mirrored` is whether `m` turns the shape inside out, worked out once per shape.
void MeshBuilder::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color, const Mat4& m, bool mirrored) {
    Vec3 n = glm::cross(b - a, c - a);
    // Swapping b and d walks the same outline the other way and keeps the diagonal a-c, along
    // which the quad is split. The test takes the centre to be the origin.
    if (glm::dot(n, (a + b + c + d) * 0.25f) < 0) std::swap(b, d);
    if (mirrored) std::swap(b, d);
    AddFlatTriangle(a, b, c, color, m);
    AddFlatTriangle(a, c, d, color, m);
}

MeshBuilder& MeshBuilder::Box(Vec3 size, Color color, const Placement& at) {
    Mat4 m = at.Matrix();
    const bool mirrored = Mirrors(m);
    Vec3 h = size * 0.5f;
    // Each corner is placed once: the six faces share the eight.
    Vec3 p[8], w[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the sides, 1 for x, 2 for y and 4 for z: corner 5 is (+x, -y, +z).
        p[i] = Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        w[i] = Placed(m, p[i]);
    }
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},   // -x +x -y
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};  // +y -z +z
    for (const auto& f : kFaces) {
        int a = f[0], b = f[1], c = f[2], d = f[3];
        // As AddQuad turns a quad: away from the centre, and once more in a mirroring placement.
        Vec3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
        if (glm::dot(n, (p[a] + p[b] + p[c] + p[d]) * 0.25f) < 0) std::swap(b, d);
        if (mirrored) std::swap(b, d);
        AddPlacedTriangle(w[a], w[b], w[c], color);
        AddPlacedTriangle(w[a], w[c], w[d], color);
    }
    return *this;
}

MeshBuilder& MeshBuilder::RoundedBox(Vec3 size, float radius, Color color, const Placement& at, int segments) {
    Vec3 h = glm::abs(size) * 0.5f;
    float r = std::min(std::max(radius, 0.0f), std::min(h.x, std::min(h.y, h.z)));
    if (r <= 1e-6f || segments < 1) return Box(size, color, at);
    Vec3 inner = h - Vec3(r);
    // Each face is a grid over the box surface; points past the inner face bend round the edge
    // with evenly spaced angles up to 45 degrees, where the neighbouring face takes over.
    auto samples = [&](float innerHalf) {
        std::vector<float> s;
        // With segments 2, radius 1 and innerHalf 1 the samples are -2, -1.41, -1, 1, 1.41, 2. The
        // outermost lie on the edge of the box, where the next face begins.
        for (int k = segments; k >= 0; --k) s.push_back(-(innerHalf + r * std::tan(math::kPi / 4 * k / segments)));
        for (int k = 0; k <= segments; ++k) s.push_back(innerHalf + r * std::tan(math::kPi / 4 * k / segments));
        return s;
    };
    Xform x(at.Matrix());
    for (int axis = 0; axis < 3; ++axis) {
        int ua = (axis + 1) % 3, va = (axis + 2) % 3;
        std::vector<float> us = samples(inner[ua]), vs = samples(inner[va]);
        for (float side : {-1.0f, 1.0f}) {
            std::vector<Vec3> pts, nrm;
            std::vector<uint32_t> tris;
            for (float u : us) {
                for (float v : vs) {
                    Vec3 q;
                    q[axis] = side * h[axis];
                    q[ua] = u;
                    q[va] = v;
                    // The nearest point of the inner box is the centre of the rounding, and the
                    // surface lies r from it towards q. q sits r beyond the inner box along axis,
                    // so the difference is never zero.
                    Vec3 c = glm::clamp(q, -inner, inner);
                    Vec3 n = glm::normalize(q - c);
                    pts.push_back(c + r * n);
                    nrm.push_back(n);
                }
            }
            auto cols = static_cast<uint32_t>(vs.size());
            for (uint32_t i = 0; i + 1 < us.size(); ++i) {
                for (uint32_t j = 0; j + 1 < cols; ++j) {
                    // b is one step along v, c one step along u. Either winding will do, since
                    // AddPatch turns the triangles.
                    uint32_t a = i * cols + j, b = a + 1, c = a + cols, d = c + 1;
                    tris.insert(tris.end(), {a, b, d, a, d, c});
                }
            }
            AddPatch(mesh_, pts, nrm, tris, color, x);
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::Cylinder(float radius, float height, Color color, const Placement& at, int sides) {
    sides = std::max(sides, 3);
    Xform x(at.Matrix());
    float hy = height * 0.5f;
    std::vector<Vec3> pts, nrm;
    std::vector<uint32_t> tris;
    // Runs one past the last side, so the first column is repeated at the end and the loop below
    // needs no wrap: 12 sides give 13 columns.
    for (int i = 0; i <= sides; ++i) {
        float a = 2 * math::kPi * i / sides;
        Vec3 dir(std::cos(a), 0, std::sin(a));
        pts.push_back(dir * radius + Vec3(0, -hy, 0));
        nrm.push_back(dir);
        pts.push_back(dir * radius + Vec3(0, hy, 0));
        nrm.push_back(dir);
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(sides); ++i) {
        uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        tris.insert(tris.end(), {a, b, d, a, d, c});
    }
    AddPatch(mesh_, pts, nrm, tris, color, x);
    // The caps have their own vertices, because at the rim the wall's normals point outwards and
    // the caps' along y; shared ones would blur the edge.
    for (float side : {-1.0f, 1.0f}) {
        std::vector<Vec3> cap{Vec3(0, side * hy, 0)}, capN{Vec3(0, side, 0)};
        std::vector<uint32_t> fan;
        for (int i = 0; i < sides; ++i) {
            float a = 2 * math::kPi * i / sides;
            cap.push_back(Vec3(std::cos(a) * radius, side * hy, std::sin(a) * radius));
            capN.push_back(Vec3(0, side, 0));
        }
        for (uint32_t i = 0; i < static_cast<uint32_t>(sides); ++i) {
            fan.insert(fan.end(), {0u, 1 + i, 1 + (i + 1) % static_cast<uint32_t>(sides)});
        }
        AddPatch(mesh_, cap, capN, fan, color, x);
    }
    return *this;
}

MeshBuilder& MeshBuilder::Wedge(Vec3 size, Color color, const Placement& at) {
    Mat4 m = at.Matrix();
    Vec3 h = size * 0.5f;
    Vec3 b0(-h.x, -h.y, -h.z), b1(h.x, -h.y, -h.z), b2(h.x, -h.y, h.z), b3(-h.x, -h.y, h.z);
    Vec3 t0(-h.x, h.y, -h.z), t1(h.x, h.y, -h.z);
    // Orientation tests use the centroid of the wedge's own volume, not the box centre.
    Vec3 centre(0, -h.y / 3, -h.z / 3);
    // AddQuad judges facing from the origin, so corners are passed relative to the centroid and
    // the matrix adds it back. The box centre would not do: it lies on the slope, where the test
    // gives 0.
    const Mat4 shifted = m * glm::translate(Mat4(1), centre);
    const bool mirrored = Mirrors(shifted);
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        AddQuad(a - centre, b - centre, c - centre, d - centre, color, shifted, mirrored);
    };
    quad(b0, b1, b2, b3);  // floor
    quad(b0, b1, t1, t0);  // back
    quad(t0, t1, b2, b3);  // slope
    const bool wedgeMirrored = Mirrors(m);
    for (auto tri : {std::array<Vec3, 3>{b0, t0, b3}, std::array<Vec3, 3>{b1, t1, b2}}) {
        Vec3 a = tri[0], b = tri[1], c = tri[2];
        Vec3 n = glm::cross(b - a, c - a);
        bool flip = glm::dot(n, (a + b + c) / 3.0f - centre) < 0;
        if (wedgeMirrored) flip = !flip;
        if (flip) std::swap(b, c);
        AddFlatTriangle(a, b, c, color, m);
    }
    return *this;
}

MeshBuilder& MeshBuilder::Sphere(float radius, Color color, const Placement& at, int segments, int rings) {
    // A capsule no taller than its two caps has no middle. Its rings are counted per half, so 9
    // here becomes 4 above and 4 below the equator.
    return Capsule(radius, 2 * radius, color, at, segments, std::max(rings / 2, 1));
}

MeshBuilder& MeshBuilder::Capsule(float radius, float height, Color color, const Placement& at, int segments,
                                  int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // The height includes the caps: radius 0.5 and height 2 leave half at 0.5. A height under
    // twice the radius still gives a full sphere.
    float half = std::max(height * 0.5f - radius, 0.0f);
    std::vector<Vec3> pts, nrm;
    std::vector<uint32_t> tris;
    // Latitude rows from the top pole to the bottom one; the equator is doubled when the
    // capsule has a straight middle.
    std::vector<std::pair<float, float>> rows;  // latitude, vertical offset
    for (int i = 0; i <= rings; ++i) rows.push_back({math::kPi / 2 * (1 - float(i) / rings), half});
    // The wall spans the two equator rows: rings 2 give latitudes 90, 45, 0, 0, -45, -90. Without
    // a middle both would coincide, so the second is skipped.
    for (int i = (half > 0 ? 0 : 1); i <= rings; ++i) rows.push_back({-math::kPi / 2 * float(i) / rings, -half});
    auto cols = static_cast<uint32_t>(segments + 1);
    for (auto [lat, offset] : rows) {
        for (int j = 0; j <= segments; ++j) {
            float lon = 2 * math::kPi * j / segments;
            Vec3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
            pts.push_back(n * radius + Vec3(0, offset, 0));
            nrm.push_back(n);
        }
    }
    for (uint32_t i = 0; i + 1 < rows.size(); ++i) {
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            uint32_t a = i * cols + j, b = a + 1, c = a + cols, d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    }
    AddPatch(mesh_, pts, nrm, tris, color, Xform(at.Matrix()));
    return *this;
}

MeshBuilder& MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Color color, const Placement& at) {
    Mat4 m = at.Matrix();
    // A mirroring placement turns the face round; keep it facing where the caller said.
    if (Mirrors(m)) std::swap(b, c);
    AddFlatTriangle(a, b, c, color, m);
    return *this;
}

MeshBuilder& MeshBuilder::Plane(Vec2 size, Color color, const Placement& at) {
    Mat4 m = at.Matrix();
    Vec2 h = size * 0.5f;
    Vec3 a(-h.x, 0, -h.y), b(h.x, 0, -h.y), c(h.x, 0, h.y), d(-h.x, 0, h.y);
    // Faces up: the winding is picked from the +y normal rather than from a centre.
    Vec3 n = glm::cross(b - a, c - a);
    // For a positive size the corners as listed face down (2 by 2 gives n.y = -4), so they are
    // swapped; a size negative on one axis already faces up.
    bool flip = n.y < 0;
    if (Mirrors(m)) flip = !flip;
    if (flip) std::swap(b, d);
    AddFlatTriangle(a, b, c, color, m);
    AddFlatTriangle(a, c, d, color, m);
    return *this;
}

MeshBuilder& MeshBuilder::Append(const Mesh& mesh, const Placement& at, Color tint) {
    Xform x(at.Matrix());
    // Normals are taken only when there is one for each vertex; otherwise the whole set is worked
    // out afresh.
    std::vector<Vec3> normals = mesh.normals.size() == mesh.vertices.size() ? mesh.normals : SmoothNormals(mesh);
    auto base = static_cast<uint32_t>(mesh_.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        mesh_.vertices.push_back(x.Point(mesh.vertices[i]));
        mesh_.normals.push_back(x.Normal(normals[i]));
        Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::White();
        mesh_.colors.push_back(Multiply(c, tint));
    }
    auto count = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= count || b >= count || c >= count) continue;  // a broken triangle is dropped, not drawn wild
        if (x.mirrored) std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {base + a, base + b, base + c});
    }
    return *this;
}

// Copies the mesh, so the builder can go on and be built again. The shape methods return a
// reference, so a chain such as MeshBuilder().Box(...).Build(...) ends up here, even on a
// temporary.
SharedMesh MeshBuilder::Build(const std::string& name) const& {
    auto mesh = std::make_shared<Mesh>(mesh_);
    mesh->name = name;
    mesh->MarkChanged();
    return mesh;
}

// Chosen when the builder itself is an rvalue, as with shape() in Shared: the arrays are moved out
// and the builder is left empty rather than in an unspecified state.
SharedMesh MeshBuilder::Build(const std::string& name) && {
    auto mesh = std::make_shared<Mesh>(std::move(mesh_));
    mesh_ = Mesh();
    mesh->name = name;
    mesh->MarkChanged();
    return mesh;
}

namespace {
// What the meshes nothing holds may take up together: a few levels' roads and fields.
constexpr size_t kUnheldBudgetBytes = size_t{24} << 20;

size_t BytesOf(const Mesh& m) {
    return m.vertices.size() * sizeof(Vec3) + m.normals.size() * sizeof(Vec3) + m.colors.size() * sizeof(Color) +
           m.indices.size() * sizeof(uint32_t);
}

struct KeptMesh {
    SharedMesh mesh;
    size_t bytes = 0;
    unsigned long long asked = 0;  // when it was last asked for
};

// Lets the meshes only this cache holds go, the longest unasked first, until they fit the budget.
void Trim(std::unordered_map<std::string, KeptMesh>& kept) {
    for (;;) {
        size_t unheld = 0;
        auto oldest = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            // A count above 1 means somebody outside the cache has the mesh; dropping it here
            // would free nothing and make the next request build a second copy.
            if (it->second.mesh.use_count() > 1) continue;
            unheld += it->second.bytes;
            if (oldest == kept.end() || it->second.asked < oldest->second.asked) oldest = it;
        }
        if (unheld <= kUnheldBudgetBytes || oldest == kept.end()) return;
        kept.erase(oldest);
    }
}

// Writes the exact bytes as hex after a slash, in memory order: 1.0f on a little-endian machine is
// /0000803f. Values that differ in the last bit get different keys, and so do 0 and -0.
void AppendBits(std::string& key, const void* data, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    key += '/';
    for (size_t i = 0; i < size; ++i) {
        key += kHex[bytes[i] >> 4];
        key += kHex[bytes[i] & 15];
    }
}
}  // namespace

// The key must hold whatever the shape depends on, because a hit returns the kept mesh without
// calling shape. All who ask with one key get the same object, so a change to it shows for each of
// them.
SharedMesh MeshBuilder::Shared(const std::string& key, const std::function<MeshBuilder()>& shape) {
    static std::unordered_map<std::string, KeptMesh> kept;
    static unsigned long long asked = 0;
    auto found = kept.find(key);
    if (found != kept.end()) {
        found->second.asked = ++asked;
        return found->second.mesh;
    }
    SharedMesh mesh = shape().Build(key);
    kept[key] = {mesh, BytesOf(*mesh), ++asked};
    // The local handle still holds the new mesh here, so its count is 2 and Trim cannot drop it,
    // however large it is.
    Trim(kept);
    return mesh;
}

std::string MeshBuilder::Key(const std::string& name, std::initializer_list<float> values) {
    std::string key = name;
    for (float v : values) AppendBits(key, &v, sizeof v);
    return key;
}

std::string MeshBuilder::Key(const std::string& name, std::initializer_list<Color> colours) {
    std::string key = name;
    for (const Color& c : colours) {
        // A colour adds four numbers in the other overload's format, so white and four floats of 1
        // give one key under the same name; the name has to tell them apart.
        for (float v : {c.r, c.g, c.b, c.a}) AppendBits(key, &v, sizeof v);
    }
    return key;
}

// These build a new mesh on each call and do not go through the cache of Shared.
SharedMesh MeshBuilder::MakeBox(Vec3 size, Color color) { return MeshBuilder().Box(size, color).Build("Box"); }
SharedMesh MeshBuilder::MakeCylinder(float radius, float height, Color color, int sides) {
    return MeshBuilder().Cylinder(radius, height, color, {}, sides).Build("Cylinder");
}
SharedMesh MeshBuilder::MakeSphere(float radius, Color color, int segments, int rings) {
    return MeshBuilder().Sphere(radius, color, {}, segments, rings).Build("Sphere");
}
SharedMesh MeshBuilder::MakePlane(Vec2 size, Color color) { return MeshBuilder().Plane(size, color).Build("Plane"); }
