// Meshes made in code must be closed, wound outwards and sized as asked: the renderer culls
// back faces and colliders take the same vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "platform/mesh_builder.h"

namespace {

// The divergence theorem: a closed mesh wound outwards encloses a positive volume equal to
// its real one; a face turned inwards or a hole throws it off.
double SignedVolume(const Mesh& m) {
    double v = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        glm::dvec3 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]], c = m.vertices[m.indices[t + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// Each edge, by position, must be used once in each direction: the surface is watertight
// and consistently wound.
bool Watertight(const Mesh& m) {
    auto key = [](Vec3 p) {
        return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    };
    std::map<std::pair<decltype(key(Vec3())), decltype(key(Vec3()))>, int> edges;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            auto a = key(m.vertices[m.indices[t + e]]), b = key(m.vertices[m.indices[t + (e + 1) % 3]]);
            if (a == b) continue;
            edges[{a, b}] += 1;
            edges[{b, a}] -= 1;
        }
    }
    for (auto& [edge, count] : edges) {
        if (count != 0) return false;
    }
    return true;
}

struct ShapeCase {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    double volume;
    double tolerance;  // relative: round shapes are polygons
    Vec3 extent;       // full size of the bounding box
};

const double kPi = 3.14159265358979;

const ShapeCase kShapes[] = {
    {"box", [](MeshBuilder& b) { b.Box({2, 1, 3}, Color::White()); }, 6, 1e-6, {2, 1, 3}},
    {"rounded box", [](MeshBuilder& b) { b.RoundedBox({2, 1, 3}, 0.3f, Color::White(), {}, 3); },
     // inner box grown by the radius: faces, quarter-round edges, eighth-sphere corners
     1.4 * 0.4 * 2.4 + 0.6 * (1.4 * 0.4 + 0.4 * 2.4 + 1.4 * 2.4) + kPi * 0.09 * (1.4 + 0.4 + 2.4) + 4 * kPi / 3 * 0.027,
     0.01, {2, 1, 3}},
    {"cylinder", [](MeshBuilder& b) { b.Cylinder(0.5f, 2, Color::White(), {}, 48); }, kPi * 0.25 * 2, 0.01, {1, 2, 1}},
    {"wedge", [](MeshBuilder& b) { b.Wedge({2, 1, 4}, Color::White()); }, 4, 1e-6, {2, 1, 4}},
    {"sphere", [](MeshBuilder& b) { b.Sphere(1, Color::White(), {}, 48, 32); }, 4 * kPi / 3, 0.02, {2, 2, 2}},
    {"capsule", [](MeshBuilder& b) { b.Capsule(0.5f, 3, Color::White(), {}, 48, 16); },
     4 * kPi / 3 * 0.125 + kPi * 0.25 * 2, 0.02, {1, 3, 1}},
    {"turned and mirrored box",
     [](MeshBuilder& b) { b.Box({1, 1, 1}, Color::White(), Placement({3, 0, 0}, {0, 45, 0}, {-2, 1, 1})); }, 2, 1e-5,
     {2.1213f, 1, 2.1213f}},
    {"two shapes combined",
     [](MeshBuilder& b) {
         b.Box({1, 1, 1}, Color::White(), Vec3(-2, 0, 0));
         b.Cylinder(0.5f, 1, Color::White(), Placement({2, 0, 0}, {0, 0, 90}), 64);
     },
     1 + kPi * 0.25, 0.01, {5, 1, 1}},
};

TEST(MeshBuilder, ShapesAreClosedWoundOutwardsAndSizedAsAsked) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        MeshBuilder builder;
        c.build(builder);
        SharedMesh mesh = builder.Build(c.name);
        ASSERT_FALSE(mesh->Empty());
        ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
        ASSERT_EQ(mesh->colors.size(), mesh->vertices.size());
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
        for (Vec3 n : mesh->normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
        EXPECT_NEAR(SignedVolume(*mesh), c.volume, c.volume * c.tolerance);
        EXPECT_TRUE(Watertight(*mesh));
        Vec3 lo(1e9f), hi(-1e9f);
        for (Vec3 p : mesh->vertices) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(hi[a] - lo[a], c.extent[a], 1e-3f) << "axis " << a;
    }
}

TEST(MeshBuilder, NormalsPointAwayFromTheShape) {
    MeshBuilder builder;
    builder.Sphere(1, Color::White()).Box({1, 1, 1}, Color::White(), Vec3(0, 5, 0));
    SharedMesh mesh = builder.Build();
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        Vec3 centre = mesh->vertices[i].y > 2 ? Vec3(0, 5, 0) : Vec3(0);
        ASSERT_GT(glm::dot(mesh->normals[i], mesh->vertices[i] - centre), 0) << i;
    }
}

TEST(MeshBuilder, PlaneFacesUpAndAppendCarriesColoursTintedAndTransformed) {
    SharedMesh plane = MeshBuilder::MakePlane({4, 2}, Color(1, 0.5f, 0));
    ASSERT_EQ(plane->indices.size(), 6u);
    for (size_t t = 0; t < 6; t += 3) {
        Vec3 a = plane->vertices[plane->indices[t]], b = plane->vertices[plane->indices[t + 1]],
             c = plane->vertices[plane->indices[t + 2]];
        EXPECT_GT(glm::cross(b - a, c - a).y, 0);
    }
    MeshBuilder combined;
    combined.Append(*plane, Placement({0, 1, 0}, {180, 0, 0}), Color(0.5f, 1, 1));
    SharedMesh flipped = combined.Build();
    for (size_t i = 0; i < flipped->vertices.size(); ++i) {
        EXPECT_NEAR(flipped->vertices[i].y, 1, 1e-5f);
        EXPECT_NEAR(flipped->normals[i].y, -1, 1e-5f);
        EXPECT_NEAR(flipped->colors[i].r, 0.5f, 1e-6f);
        EXPECT_NEAR(flipped->colors[i].g, 0.5f, 1e-6f);
    }
}

TEST(MeshBuilder, DegenerateRequestsGiveSaneMeshes) {
    // A radius larger than the box is clamped, a radius of zero is a plain box, too few
    // sides become a triangle prism, and broken triangles of an appended mesh are dropped.
    SharedMesh big = MeshBuilder().RoundedBox({1, 1, 1}, 5, Color::White()).Build();
    EXPECT_TRUE(Watertight(*big));
    EXPECT_NEAR(SignedVolume(*big), 4 * kPi / 3 * 0.125, 0.05);
    EXPECT_EQ(MeshBuilder().RoundedBox({1, 1, 1}, 0, Color::White()).Build()->indices.size(),
              MeshBuilder::MakeBox({1, 1, 1})->indices.size());
    SharedMesh prism = MeshBuilder().Cylinder(1, 1, Color::White(), {}, 1).Build();
    EXPECT_TRUE(Watertight(*prism));
    EXPECT_GT(SignedVolume(*prism), 0);

    Mesh broken;
    broken.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    broken.indices = {0, 1, 2, 0, 1, 7};
    SharedMesh kept = MeshBuilder().Append(broken).Build();
    EXPECT_EQ(kept->indices.size(), 3u);
    EXPECT_EQ(kept->normals.size(), 3u);
    EXPECT_TRUE(MeshBuilder().Build()->Empty());
}

}  // namespace
