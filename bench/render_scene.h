// A level-sized scene for measuring the renderer: a road of 60 parts, a convoy of 8 cars of
// several parts each, 40 obstacles of four kinds, ground, a sun, fog and a sky. Made from the
// same mesh builder the game's content uses, so the cost is the game's cost.
#pragma once

#include <vector>

#include "platform/mesh_builder.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"
#include "platform/scenes.h"

namespace bench_scene {

// Defaults for the parts of the scene that can be scaled; ground, trees, sun and camera stay the
// same whatever is passed. The other placements assume values near these: the eleventh car would
// stand at z 8, level with the camera, and the 43rd obstacle at z 241, past the end of a 60-part
// road at 238.
struct Counts {
    int cars = 8;
    int roadParts = 60;
    int obstacles = 40;
};

// Position and angles are set as local values, so under a parent they are offsets from it, and
// without one they place the object in the world.
inline SceneObject* Place(Scene& scene, Transform* parent, const char* name, const SharedMesh& mesh, Color color,
                          Vec3 position, Vec3 euler = Vec3(0)) {
    SceneObject* o = parent ? SceneObject::Create(name, parent) : scene.CreateObject(name);
    o->GetTransform().SetLocalPosition(position);
    o->GetTransform().SetLocalEulerAngles(euler);
    o->AddComponent<MeshHolder>(mesh);
    o->AddComponent<MeshRenderer>(color);
    return o;
}

// Adds to the scene and clears nothing, so a second call would double the load. Every position
// comes from a loop index and nothing is random, so equal counts give the same scene on each run.
// The defaults make 195 mesh objects: 60 road parts, the ground, 64 car parts, 40 obstacles and 30
// trees.
inline void Build(Scene& scene, const Counts& counts = {}) {
    const Color kAsphalt = Color::Hex(0x5d6b82), kLine = Color::Hex(0xf4f7fb), kKerbRed = Color::Hex(0xff5a5f);
    const float kPartLength = 4;

    // One mesh per road part: slab, kerbs and a centre dash, coloured per vertex.
    MeshBuilder road;
    // Centred 0.2 below zero and 0.4 thick, the slab has its top at y 0, the height on which cars
    // and obstacles stand.
    road.RoundedBox({6, 0.4f, kPartLength}, 0.08f, kAsphalt, Vec3(0, -0.2f, 0), 1);
    // Each kerb piece is half a part long and centred a quarter off the middle, so two fill one
    // side: z -2 to 0 and 0 to 2. The colours are swapped on the other side.
    road.Box({0.35f, 0.12f, kPartLength / 2}, kKerbRed, Vec3(-3.05f, 0.02f, -kPartLength / 4));
    road.Box({0.35f, 0.12f, kPartLength / 2}, kLine, Vec3(-3.05f, 0.02f, kPartLength / 4));
    road.Box({0.35f, 0.12f, kPartLength / 2}, kLine, Vec3(3.05f, 0.02f, -kPartLength / 4));
    road.Box({0.35f, 0.12f, kPartLength / 2}, kKerbRed, Vec3(3.05f, 0.02f, kPartLength / 4));
    // The dash reaches 0.015 above the slab, which keeps the two surfaces from flickering through
    // each other. It covers 1.4 of the 4 units, and the rest is the gap to the next dash.
    road.Box({0.18f, 0.02f, 1.4f}, kLine, Vec3(0, 0.005f, 0));
    SharedMesh roadMesh = road.Build("RoadPart");
    for (int i = 0; i < counts.roadParts; ++i) {
        Place(scene, nullptr, "RoadPart", roadMesh, Color::White(), {0, 0, i * kPartLength});
    }
    SceneObject* ground = Place(scene, nullptr, "Ground", MeshBuilder::MakePlane({400, 600}),
                                Color::Hex(0x8fd46b), {0, -0.45f, 200});
    ground->GetComponent<MeshRenderer>()->GetMaterial().shading = Shading::Smooth;

    // Cars: a body, a cabin with windows, four wheels and a seat, each part its own object as
    // in the game, where parts switch on one by one.
    SharedMesh body = MeshBuilder().RoundedBox({1.7f, 0.6f, 2.6f}, 0.18f, Color::White(), Vec3(0, 0.55f, 0), 2)
                          .Build("Body");
    // The window box is 0.02 wider than the cabin, so the glass shows 0.01 on either side; being
    // shorter, it stays hidden at front and back.
    SharedMesh cabin = MeshBuilder()
                           .RoundedBox({1.4f, 0.55f, 1.3f}, 0.15f, Color::White(), Vec3(0, 1.1f, -0.2f), 2)
                           .Box({1.42f, 0.3f, 0.9f}, Color::Hex(0x2b3a55), Vec3(0, 1.15f, -0.2f))
                           .Build("Cabin");
    // The quarter turn about z lays the cylinders on their side, along the axle. The hub is 0.02
    // longer than the tyre so that it shows at both ends.
    SharedMesh wheel = MeshBuilder()
                           .Cylinder(0.34f, 0.3f, Color::Hex(0x2d2f36), Placement(Vec3(0), {0, 0, 90}), 14)
                           .Cylinder(0.16f, 0.32f, Color::Hex(0xd8dde6), Placement(Vec3(0), {0, 0, 90}), 8)
                           .Build("Wheel");
    SharedMesh seat = MeshBuilder()
                          .Box({0.5f, 0.15f, 0.5f}, Color::Hex(0xffd166), Vec3(0, 0.95f, 0.75f))
                          .Box({0.5f, 0.5f, 0.12f}, Color::Hex(0xffd166), Vec3(0, 1.2f, 0.5f))
                          .Build("Seat");
    SharedMesh passenger = MeshBuilder()
                               .Capsule(0.2f, 0.7f, Color::Hex(0x4cc9f0), Vec3(0, 1.35f, 0.75f), 10, 3)
                               .Sphere(0.17f, Color::Hex(0xffd7b5), Vec3(0, 1.85f, 0.75f), 10, 8)
                               .Build("Passenger");
    const Color carColours[] = {Color::Hex(0xff4d6d), Color::Hex(0xffb703), Color::Hex(0x3a86ff),
                                Color::Hex(0x8338ec), Color::Hex(0x06d6a0), Color::Hex(0xfb5607)};
    for (int c = 0; c < counts.cars; ++c) {
        SceneObject* car = scene.CreateObject(c == 0 ? "Car" : "NextCar");
        // The lead car stands at z 40 and the others trail at 3.2 spacing, the eighth at 17.6. The
        // sines sway the line by up to 0.8 sideways and 6 degrees of yaw, so the cars aren't all
        // aligned.
        car->GetTransform().SetPosition({std::sin(c * 0.7f) * 0.8f, 0, 40 - c * 3.2f});
        car->GetTransform().SetEulerAngles({0, std::sin(c * 0.9f) * 6, 0});
        auto* shadow = car->AddComponent<BlobShadow>();
        shadow->radius = 1.3f;
        shadow->strength = 0.45f;
        shadow->stretch = 1.5f;
        shadow->heightOffset = 0.03f;
        Transform* t = &car->GetTransform();
        Color paint = carColours[c % 6];
        // Body and cabin are modelled white and painted here, so one mesh serves every car colour.
        // Their offsets are already in the vertices, hence the zero position.
        Place(scene, t, "Body", body, paint, Vec3(0));
        Place(scene, t, "Cabin", cabin, paint, Vec3(0));
        for (int w = 0; w < 4; ++w) {
            // Odd wheels go to positive x, the first two to positive z. The height equals the tyre
            // radius, so the wheels touch the road.
            Place(scene, t, "Wheel", wheel, Color::White(), {w % 2 ? 0.85f : -0.85f, 0.34f, w < 2 ? 0.85f : -0.85f});
        }
        Place(scene, t, "Seat", seat, Color::White(), Vec3(0));
        Place(scene, t, "Passenger", passenger, Color::White(), Vec3(0));
    }

    // Obstacles of four kinds along the road ahead.
    SharedMesh cone = MeshBuilder()
                          .Cylinder(0.12f, 0.9f, Color::Hex(0xff7b00), Vec3(0, 0.5f, 0), 10)
                          .Cylinder(0.3f, 0.25f, Color::Hex(0xff7b00), Vec3(0, 0.12f, 0), 10)
                          .Cylinder(0.2f, 0.12f, Color::White(), Vec3(0, 0.45f, 0), 10)
                          .Box({0.7f, 0.06f, 0.7f}, Color::Hex(0x3d3d3d), Vec3(0, 0.03f, 0))
                          .Build("Cone");
    MeshBuilder barrierBuilder;
    for (int i = 0; i < 5; ++i) {
        // Five blocks 0.5 wide at 0.5 spacing join into one striped plank from x -1.25 to 1.25,
        // red at both ends.
        barrierBuilder.Box({0.5f, 0.5f, 0.3f}, i % 2 ? Color::White() : Color::Hex(0xe63946),
                           Vec3(-1 + i * 0.5f, 0.6f, 0));
    }
    barrierBuilder.Box({0.15f, 0.6f, 0.15f}, Color::Hex(0x4a4e69), Vec3(-1.0f, 0.3f, 0));
    barrierBuilder.Box({0.15f, 0.6f, 0.15f}, Color::Hex(0x4a4e69), Vec3(1.0f, 0.3f, 0));
    SharedMesh barrier = barrierBuilder.Build("Barrier");
    SharedMesh crate = MeshBuilder().RoundedBox({1, 1, 1}, 0.06f, Color::Hex(0xc68b59), Vec3(0, 0.5f, 0), 1)
                           .Box({1.02f, 0.12f, 1.02f}, Color::Hex(0x8c5e3c), Vec3(0, 0.5f, 0))
                           .Build("Crate");
    SharedMesh ramp = MeshBuilder().Wedge({2.2f, 0.7f, 1.8f}, Color::Hex(0x90e0ef), Vec3(0, 0.35f, 0)).Build("Ramp");
    // The order matters: the loop below treats index 3 as the ramp, turning it round and shading
    // it flat.
    const SharedMesh kinds[] = {cone, barrier, crate, ramp};
    for (int i = 0; i < counts.obstacles; ++i) {
        // Obstacles start 12 ahead of the lead car and by default end at z 227.5, still on the
        // road. Three lanes against four kinds repeat only after 12 obstacles, so each kind
        // appears in every lane.
        float z = 52 + i * 4.5f;
        float x = (i % 3 - 1) * 1.8f;
        SceneObject* o = Place(scene, nullptr, "Obstacle", kinds[i % 4], Color::White(), {x, 0, z}, {0, float(i % 4 == 3 ? 180 : 0), 0});
        if (i % 4 == 3) o->GetComponent<MeshRenderer>()->GetMaterial().shading = Shading::Flat;
    }

    // Scenery: trees either side, cheap cones of green on brown trunks.
    SharedMesh tree = MeshBuilder()
                          .Cylinder(0.18f, 1.2f, Color::Hex(0x8d6748), Vec3(0, 0.6f, 0), 6)
                          .Sphere(1.0f, Color::Hex(0x52b788), Vec3(0, 1.8f, 0), 7, 5)
                          .Build("Tree");
    for (int i = 0; i < 30; ++i) {
        float side = i % 2 ? 1.0f : -1.0f;
        // The remainder spreads the trees 8.5 to 12.5 from the centre line, clear of the road, and
        // -0.45 is the ground's height.
        Place(scene, nullptr, "Tree", tree, Color::White(), {side * (8.5f + (i * 7 % 5)), -0.45f, 10.0f + i * 8.0f});
    }

    SceneObject* sun = scene.CreateObject("Sun");
    sun->GetTransform().SetEulerAngles({50, -35, 0});
    auto* light = sun->AddComponent<DirectionalLight>();
    light->intensity = 1.0f;

    SceneObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->GetTransform().SetPosition({0, 8, 8});
    cameraObject->GetTransform().SetEulerAngles({26, 0, 0});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetFieldOfView(50);
    // The far plane lies beyond the fog's end at 170, so objects fade out before they could be cut
    // off.
    camera->SetClipPlanes(0.3f, 260);
    camera->skyTop = Color::Hex(0x48a9fe);
    camera->skyHorizon = Color::Hex(0xd7f0ff);
    RenderSettings::SetFogEnabled(true);
    // The same colour as the sky's horizon, so the distant road melts into the sky without an
    // edge.
    RenderSettings::SetFogColor(Color::Hex(0xd7f0ff));
    RenderSettings::SetFogRange(45, 170);
}

}  // namespace bench_scene
