// Low-poly meshes made in code: the car body, seats, wheels, road parts, obstacles, platform,
// pedestal, characters and scenery are all put together from these shapes. Every shape is
// centred on its placement's position unless its comment says otherwise; each carries its
// own colour into the mesh's vertex colours, so one mesh (one draw) can show several colours.
// Faces wind clockwise seen from outside (the front faces of the left-handed world).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/math.h"
#include "platform/mesh.h"

// Where a shape goes inside the mesh being built: scale first, then rotation, then position.
struct Placement {
    Vec3 position{0, 0, 0};
    Vec3 eulerDegrees{0, 0, 0};
    Vec3 scale{1, 1, 1};

    Placement() = default;
    Placement(Vec3 p) : position(p) {}  // NOLINT: a bare position reads naturally at call sites
    Placement(Vec3 p, Vec3 euler, Vec3 s = Vec3(1, 1, 1)) : position(p), eulerDegrees(euler), scale(s) {}
    Mat4 Matrix() const;
};

class MeshBuilder {
public:
    // Flat shapes get one vertex per face corner (crisp facets); round ones share vertices.
    MeshBuilder& Box(Vec3 size, Color color, const Placement& at = {});
    // A box whose edges are bevelled by `radius` with `segments` steps per rounded edge.
    MeshBuilder& RoundedBox(Vec3 size, float radius, Color color, const Placement& at = {}, int segments = 2);
    // Upright along y; `sides` >= 3. Wheels are cylinders turned 90 degrees about z.
    MeshBuilder& Cylinder(float radius, float height, Color color, const Placement& at = {}, int sides = 16);
    // A ramp: full `size.y` height at its back (-z), sloping to the floor at its front (+z).
    MeshBuilder& Wedge(Vec3 size, Color color, const Placement& at = {});
    MeshBuilder& Sphere(float radius, Color color, const Placement& at = {}, int segments = 12, int rings = 8);
    // Upright along y; `height` is the total height including both caps.
    MeshBuilder& Capsule(float radius, float height, Color color, const Placement& at = {}, int segments = 12,
                         int rings = 4);
    // Flat in x/z, facing up (+y).
    MeshBuilder& Plane(Vec2 size, Color color, const Placement& at = {});
    // One flat triangle, facing the side that cross(b - a, c - a) points to: for surfaces no shape
    // above makes, such as uneven ground.
    MeshBuilder& Triangle(Vec3 a, Vec3 b, Vec3 c, Color color, const Placement& at = {});
    // Another mesh, transformed; with a tint its vertex colours (white if it has none) are multiplied by it.
    MeshBuilder& Append(const Mesh& mesh, const Placement& at = {}, Color tint = Color::White());

    bool Empty() const { return mesh_.vertices.empty(); }
    size_t VertexCount() const { return mesh_.vertices.size(); }
    // The mesh so far, with normals; the builder can go on being used.
    SharedMesh Build(const std::string& name = "Mesh") const&;
    // The mesh, handed over rather than copied: a builder used once (a level's road) is done.
    SharedMesh Build(const std::string& name = "Mesh") &&;

    // A mesh many objects or loads show alike (every car's wheels, every diamond on the road, a
    // level's road when it is played again): built by `shape` under `key` and handed out again
    // from then on, so the renderer sees one mesh and draws all of them together, each in its own
    // material colour. The key names the shape and every size and colour built into it (Key
    // below). A shared mesh is never edited. Meshes nothing holds any more are kept up to a
    // budget, the least recently asked for let go first; one that something holds stays.
    static SharedMesh Shared(const std::string& key, const std::function<MeshBuilder()>& shape);
    // A key for Shared: the name followed by each value's exact bits.
    static std::string Key(const std::string& name, std::initializer_list<float> values);
    static std::string Key(const std::string& name, std::initializer_list<Color> colours);

    // One-shape shortcuts.
    static SharedMesh MakeBox(Vec3 size, Color color = Color::White());
    static SharedMesh MakeCylinder(float radius, float height, Color color = Color::White(), int sides = 16);
    static SharedMesh MakeSphere(float radius, Color color = Color::White(), int segments = 12, int rings = 8);
    static SharedMesh MakePlane(Vec2 size, Color color = Color::White());

private:
    // Adds a triangle soup or indexed patch already in local shape space.
    void AddFlatTriangle(Vec3 a, Vec3 b, Vec3 c, Color color, const Mat4& m);
    void AddPlacedTriangle(Vec3 a, Vec3 b, Vec3 c, Color color);  // corners already in mesh space
    void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color, const Mat4& m, bool mirrored);
    Mesh mesh_;
};
