// What the renderer works out without a drawing API: long triangles split for per-vertex fog and
// light, and the view volume that decides which meshes are drawn at all.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/rendering/frustum.h"
#include "engine/rendering/triangle_split.h"

namespace {

Vec3 FaceNormal(const SplitMesh& m, size_t t) {
    Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
         c = m.vertices[m.indices[t + 2]].position;
    return glm::cross(b - a, c - a);
}

float Area(const SplitMesh& m) {
    float area = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) area += glm::length(FaceNormal(m, t)) * 0.5f;
    return area;
}

Mesh OneTriangle(Vec3 a, Vec3 b, Vec3 c) {
    Mesh m;
    m.vertices = {a, b, c};
    m.normals = {Vec3(0, 1, 0), Vec3(0, 1, 0), Vec3(0, 1, 0)};
    m.colors = {Color(1, 0, 0, 1), Color(0, 0, 1, 1), Color(0, 1, 0, 1)};
    m.indices = {0, 1, 2};
    return m;
}

// A road-sized triangle becomes small ones that cover it exactly, each wound as it was, so
// back-face culling and the fog both stay right.
TEST(TriangleSplit, ALongTriangleBecomesShortOnesCoveringItWoundTheSameWay) {
    Mesh road = OneTriangle(Vec3(0, 0, 0), Vec3(0, 0, 100), Vec3(8, 0, 50));
    SplitMesh split = SplitLongTriangles(road);
    ASSERT_GT(split.indices.size(), 3u);
    ASSERT_EQ(split.indices.size() % 3, 0u);
    Vec3 original = glm::cross(road.vertices[1] - road.vertices[0], road.vertices[2] - road.vertices[0]);
    for (size_t t = 0; t < split.indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            Vec3 p = split.vertices[split.indices[t + e]].position;
            Vec3 q = split.vertices[split.indices[t + (e + 1) % 3]].position;
            EXPECT_LE(glm::distance(p, q), kLongestEdge + 1e-4f) << "triangle " << t / 3;
        }
        EXPECT_GT(glm::dot(FaceNormal(split, t), original), 0.0f) << "triangle " << t / 3 << " turned over";
    }
    EXPECT_NEAR(Area(split), glm::length(original) * 0.5f, 1e-2f);
    // The mesh's own corners come first and unchanged; a midpoint halves its edge's colours.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(split.vertices[i].position, road.vertices[i]);
    const SplitVertex& first = split.vertices[3];
    EXPECT_EQ(first.position, Vec3(0, 0, 50));
    EXPECT_FLOAT_EQ(first.color.r, 0.5f);
    EXPECT_FLOAT_EQ(first.color.b, 0.5f);
    EXPECT_EQ(first.normal, Vec3(0, 1, 0));
}

TEST(TriangleSplit, ShortTrianglesBrokenIndicesAndMissingAttributes) {
    Mesh small = OneTriangle(Vec3(0, 0, 0), Vec3(0, 0, 2), Vec3(2, 0, 0));
    small.indices = {0, 1, 2, 0, 7, 1, 2, 1};  // one good, one naming no vertex, one cut short
    small.normals.clear();
    small.colors.resize(1);
    SplitMesh split = SplitLongTriangles(small);
    EXPECT_EQ(split.indices, (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_EQ(split.vertices.size(), 3u);
    EXPECT_EQ(split.vertices[2].normal, Vec3(0, 1, 0)) << "no normal: faces up";
    EXPECT_EQ(split.vertices[2].color.g, 1.0f) << "no colour: white";
    EXPECT_EQ(split.centre, Vec3(1, 0, 1));
    EXPECT_FLOAT_EQ(split.radius, std::sqrt(8.0f) * 0.5f);

    SplitMesh empty = SplitLongTriangles(Mesh{});
    EXPECT_TRUE(empty.indices.empty());
    EXPECT_EQ(empty.radius, 0.0f);
}

// A camera at the origin looking down -z with a 60 degree view from 0.3 to 100 metres.
TEST(Frustum, SeesASphereUnlessItLiesWhollyOutsideOnePlane) {
    Mat4 projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.3f, 100.0f);
    Mat4 view = glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    Frustum frustum(projection * view);
    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        bool seen;
    };
    const Case cases[] = {
        {"ahead", {0, 0, -10}, 1, true},
        {"behind", {0, 0, 10}, 1, false},
        {"behind but reaching past the near plane", {0, 0, 1}, 2, true},
        {"far off to the left", {-30, 0, -10}, 1, false},
        {"off to the left but touching the view", {-6.2f, 0, -10}, 1, true},
        {"above", {0, 30, -10}, 1, false},
        {"beyond the far plane", {0, 0, -150}, 1, false},
        {"straddling the far plane", {0, 0, -100.5f}, 1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(frustum.Sees(c.centre, c.radius), c.seen) << c.what;
}

}  // namespace
