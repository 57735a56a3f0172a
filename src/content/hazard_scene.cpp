/*
 * Turns one obstacle of a level into scene objects: meshes to see, trigger colliders to hit and a
 * hazard component that holds the settings. BuildHazard picks the builder by kind, and the builder
 * returns the object that carries the TrackHazard, which is where BuildHazard then sets period and
 * phase. Objects with a collider also get a HazardPiece pointing back to that hazard, even when
 * the hazard sits on a parent. Positions are local to the parent, with x measured across the road
 * and z along it.
 */
#include "content/hazard_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/obstacle_looks.h"
#include "platform/mesh_builder.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"
#include "platform/transform.h"
#include "track/HazardMotion.h"
#include "track/TrackHazard.h"

namespace {

SceneObject* Child(const std::string& name, Transform& parent, Vec3 at) {
    SceneObject* o = SceneObject::Create(name, &parent);
    o->GetTransform().SetLocalPosition(at);
    return o;
}

// Uses up the builder, so a shape must be complete before it is passed in.
void Show(SceneObject& o, MeshBuilder&& shape, const std::string& name) {
    o.AddComponent<MeshHolder>(std::move(shape).Build(name));
    o.AddComponent<MeshRenderer>(Color::White());
}

// Hazard stripes across a face: alternate colours `step` apart along x.
void Striped(MeshBuilder& m, Vec3 size, Vec3 at, Color a, Color b, int count) {
    // The first stripe's centre lies half a step in from the left end: a width of 1.92 with 6
    // stripes gives steps of 0.32 and a first centre at -0.8. The count must be above zero.
    float step = size.x / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        float x = at.x - 0.5f * size.x + step * (static_cast<float>(i) + 0.5f);
        m.Box(Vec3(step, size.y, size.z), i % 2 ? b : a, Placement(Vec3(x, at.y, at.z)));
    }
}

void Collides(SceneObject& o, Vec3 size, Vec3 centre, TrackHazard& hazard) {
    o.AddComponent<BoxCollider>(size, centre)->SetIsTrigger(true);
    // An object may get several colliders, as the narrows do, but keeps one HazardPiece, bound to
    // the hazard of the first call.
    if (!o.GetComponent<HazardPiece>()) o.AddComponent<HazardPiece>()->hazard = &hazard;
}

SceneObject* Slider(Transform& root, const LevelObstacle& o, const HazardLook& look, SceneryTheme theme) {
    // The rail it runs in stays put and shows the player the whole of its travel.
    const float half = 0.5f * o.width;
    SceneObject* rail = Child("SliderRail", root, Vec3(o.x, 0, o.z));
    MeshBuilder r;
    // The block's centre moves `travel` to either side and its body reaches half a width further.
    // With width 2 and travel 1.5 the rail is 2 * 2.5 + 0.3 = 5.3 long.
    r.Box(Vec3(2 * (o.travel + half) + 0.3f, 0.03f, 0.9f), Color::Hex(0x2d3436), Placement(Vec3(0, 0.015f, 0)));
    for (int end = -1; end <= 1; end += 2) {
        r.Box(Vec3(0.12f, 0.12f, 0.9f), look.warn, Placement(Vec3(end * (o.travel + half + 0.1f), 0.06f, 0)));
    }
    Show(*rail, std::move(r), "SliderRail");
    // The block starts at the low end of its travel, while the rail stays centred on the
    // obstacle's x.
    SceneObject* block = Child("Slider", root, Vec3(o.x - o.travel, 0, o.z));
    MeshBuilder b;
    // When SliderLook returns false, the plain striped block is built instead. The collider below
    // is the same either way.
    if (!SliderLook(b, theme, o.width, look.warn)) {
        b.RoundedBox(Vec3(o.width, 0.85f, 0.8f), 0.08f, look.metal, Placement(Vec3(0, 0.5f, 0)));
        Striped(b, Vec3(o.width - 0.08f, 0.22f, 0.82f), Vec3(0, 0.62f, 0), look.warn, Color::Hex(0x1e272e), 6);
        b.Box(Vec3(o.width + 0.06f, 0.08f, 0.86f), Color::Hex(0x1e272e), Placement(Vec3(0, 0.07f, 0)));
    }
    Show(*block, std::move(b), "Slider");
    auto* h = block->AddComponent<SlidingBlock>();
    h->centre = o.x;
    h->travel = o.travel;
    h->halfWidth = half;
    Collides(*block, Vec3(o.width, 1.0f, 0.8f), Vec3(0, 0.5f, 0), *h);
    return block;
}

SceneObject* PendulumHazard(Transform& root, const LevelObstacle& o, const HazardLook& look) {
    SceneObject* gantry = Child("Pendulum", root, Vec3(o.x, 0, o.z));
    MeshBuilder g;
    const float top = Pendulum::kPivotHeight + 0.25f;
    for (int side = -1; side <= 1; side += 2) {
        // The gantry's origin is at the obstacle's x, so subtracting it keeps the posts at 3.2 on
        // both sides of the road's middle. For x = 1 the local positions are 2.2 and -4.2.
        float px = side * 3.2f - o.x;
        g.Box(Vec3(0.3f, top, 0.3f), look.metal, Placement(Vec3(px, 0.5f * top, 0)));
        g.Box(Vec3(0.6f, 0.1f, 0.6f), look.concrete, Placement(Vec3(px, 0.05f, 0)));
    }
    g.Box(Vec3(6.7f, 0.3f, 0.3f), look.metal, Placement(Vec3(-o.x, top, 0)));
    Striped(g, Vec3(6.4f, 0.12f, 0.32f), Vec3(-o.x, top, 0), look.warn, Color::Hex(0x1e272e), 12);
    Show(*gantry, std::move(g), "PendulumGantry");
    // The arm's origin is the pivot, so turning the arm swings the chain and the ball, its child,
    // together.
    SceneObject* arm = Child("Arm", gantry->GetTransform(), Vec3(0, Pendulum::kPivotHeight, 0));
    MeshBuilder chain;
    chain.Cylinder(0.09f, 0.3f, Color::Hex(0x2d3436), Placement(Vec3(0, 0, 0)), 8);
    for (int i = 0; i < 7; ++i) {
        // Links are 0.4 tall and 0.45 apart, which leaves gaps of 0.05; every other one is turned
        // a quarter so the chain looks interlinked.
        float y = -0.25f - 0.45f * static_cast<float>(i);
        chain.Box(Vec3(0.07f, 0.4f, 0.16f), Color::Hex(0x95a5a6), Placement(Vec3(0, y, 0), Vec3(0, i % 2 ? 90.0f : 0.0f, 0)));
    }
    Show(*arm, std::move(chain), "PendulumChain");
    SceneObject* ball = Child("Ball", arm->GetTransform(), Vec3(0, -Pendulum::kChain, 0));
    MeshBuilder wreck;
    wreck.Sphere(Pendulum::kBallRadius, Color::Hex(0x2d3436), {}, 8, 6);
    // Studs round the ball: a wrecking ball, not a balloon.
    for (int i = 0; i < 6; ++i) {
        float a = 1.0471976f * static_cast<float>(i);
        wreck.Sphere(0.12f, look.warn, Placement(Vec3(0.48f * std::cos(a), 0.48f * std::sin(a), 0)), 5, 3);
    }
    wreck.Sphere(0.12f, look.warn, Placement(Vec3(0, 0, 0.48f)), 5, 3);
    wreck.Sphere(0.12f, look.warn, Placement(Vec3(0, 0, -0.48f)), 5, 3);
    Show(*ball, std::move(wreck), "PendulumBall");
    auto* h = gantry->AddComponent<Pendulum>();
    h->pivotX = o.x;
    h->travel = o.travel;
    h->arm = &arm->GetTransform();
    ball->AddComponent<SphereCollider>(Pendulum::kBallRadius)->SetIsTrigger(true);
    // The trigger is on the ball, so the piece goes there too, while the hazard stays on the
    // gantry that is returned.
    ball->AddComponent<HazardPiece>()->hazard = h;
    return gantry;
}

SceneObject* Gate(Transform& root, const LevelObstacle& o, const HazardLook& look) {
    const float side = o.side;
    // The sign of `side` puts the hinge on one side of the road, and the offsets with -side below
    // make the arm point back across it.
    SceneObject* post = Child("Gate", root, Vec3(side * BarrierGate::kHingeX, 0, o.z));
    MeshBuilder p;
    p.Box(Vec3(0.35f, 1.1f, 0.35f), look.metal, Placement(Vec3(0, 0.55f, 0)));
    p.Box(Vec3(0.5f, 0.12f, 0.5f), look.concrete, Placement(Vec3(0, 0.06f, 0)));
    // A lamp on the post.
    p.Sphere(0.13f, Color::Hex(0xff3f34), Placement(Vec3(0, 1.2f, 0)), 6, 4);
    Show(*post, std::move(p), "GatePost");
    SceneObject* arm = Child("Arm", post->GetTransform(), Vec3(0, 0.8f, 0));
    // The hinge stands away from the road's edge, so the arm covers that distance as well as the
    // `width` it blocks. Its tip therefore lies `width` in from the edge.
    const float reach = o.width + (BarrierGate::kHingeX - kLevelRoadEdge);
    MeshBuilder a;
    // Stripes are about 0.35 wide, with at least three: a reach of 2.5 gives 7, and a reach of 0.7
    // gives 3 rather than 2.
    Striped(a, Vec3(reach, 0.18f, 0.14f), Vec3(-side * 0.5f * reach, 0, 0), look.warn, Color::White(), std::max(3, static_cast<int>(reach / 0.35f)));
    a.Box(Vec3(0.1f, 0.45f, 0.1f), Color::Hex(0x2d3436), Placement(Vec3(-side * (reach - 0.1f), -0.3f, 0)));
    Show(*arm, std::move(a), "GateArm");
    auto* h = post->AddComponent<BarrierGate>();
    h->side = side;
    // This is the part over the road, not the full reach of the mesh.
    h->armLength = o.width;
    h->openShare = o.open;
    h->arm = &arm->GetTransform();
    SceneObject* hit = Child("ArmCollider", arm->GetTransform(), Vec3(0));
    // The box hangs lower than the bar: around the arm's height of 0.8 it spans from 0.05 to 0.95
    // above the ground while the arm is level.
    hit->AddComponent<BoxCollider>(Vec3(reach, 0.9f, 0.4f), Vec3(-side * 0.5f * reach, -0.3f, 0))->SetIsTrigger(true);
    hit->AddComponent<HazardPiece>()->hazard = h;
    h->armCollider = hit;
    return post;
}

SceneObject* Split(Transform& root, const LevelObstacle& o, const HazardLook& look, SceneryTheme theme) {
    SceneObject* wall = Child("LaneSplit", root, Vec3(o.x, 0, o.z));
    MeshBuilder w;
    const float width = 2 * LaneSplit::kHalfWidth;
    // Blocks in the warning colour and the theme's concrete by turns: the wall reads as a line
    // down the road from far off, on snow as on sand.
    w.Wedge(Vec3(width, 0.7f, 1.0f), look.warn, Placement(Vec3(0, 0, 0.5f), Vec3(0, 180, 0)));
    int i = 0;
    // The wedge takes the first unit of length, so blocks start at 1. A length of 4.5 gives three
    // full blocks and a last one 0.5 deep; a length of 1 or less gives the wedge alone.
    for (float along = 1.0f; along < o.length; along += 1.0f, ++i) {
        float depth = std::min(1.0f, o.length - along);
        const Vec3 size(width, 0.7f, depth - 0.03f), at(0, 0.35f, along + 0.5f * depth);
        if (!WallBlock(w, theme, size, at, i)) w.RoundedBox(size, 0.04f, i % 2 ? look.warn : look.metal, Placement(at), 1);
    }
    Show(*wall, std::move(w), "LaneSplit");
    auto* h = wall->AddComponent<LaneSplit>();
    h->length = o.length;
    // One box covers the whole length, wedge included, so the small gaps between the blocks are
    // not gaps in the collider.
    Collides(*wall, Vec3(width, 0.8f, o.length), Vec3(0, 0.4f, 0.5f * o.length), *h);
    return wall;
}

SceneObject* Narrows(Transform& root, const LevelObstacle& o, const HazardLook& look, SceneryTheme theme) {
    // The stretch stays on the road's middle, since its walls are measured from the road's edges;
    // the obstacle's x only moves the centre of the opening.
    SceneObject* stretch = Child("Narrows", root, Vec3(0, 0, o.z));
    auto* h = stretch->AddComponent<RoadNarrows>();
    h->centre = o.x;
    h->gap = o.gap;
    h->length = o.length;
    MeshBuilder m;
    const hazard_motion::Narrowing shape{o.x, o.gap, o.length};
    int i = 0;
    for (float along = 0; along < o.length; along += 1.0f, ++i) {
        float left = 0, right = 0;
        // Each slice takes the opening's left and right limits at half a unit past its start and
        // keeps them for its whole depth, so a slanting wall is built in steps.
        hazard_motion::NarrowsOpenAt(shape, along + 0.5f, kLevelRoadEdge, left, right);
        float depth = std::min(1.0f, o.length - along);
        float zc = along + 0.5f * depth;
        Color block = i % 2 ? look.concrete : look.warn;
        // A wall 0.05 wide or less gets neither a block nor a collider. Otherwise it fills the
        // space from the road's edge to the opening, so its centre is half its width outside
        // `left`.
        if (left > -kLevelRoadEdge + 0.05f) {
            float w = left + kLevelRoadEdge;
            const Vec3 size(w, 0.6f, depth - 0.04f), at(left - 0.5f * w, 0.3f, zc);
            if (!WallBlock(m, theme, size, at, i)) m.RoundedBox(size, 0.05f, block, Placement(at), 1);
            // The collider has the slice's full depth although the block is 0.04 shorter, so
            // neighbouring colliders meet without a gap.
            Collides(*stretch, Vec3(w, 0.8f, depth), Vec3(left - 0.5f * w, 0.4f, zc), *h);
        }
        if (right < kLevelRoadEdge - 0.05f) {
            float w = kLevelRoadEdge - right;
            const Vec3 size(w, 0.6f, depth - 0.04f), at(right + 0.5f * w, 0.3f, zc);
            if (!WallBlock(m, theme, size, at, i)) m.RoundedBox(size, 0.05f, block, Placement(at), 1);
            Collides(*stretch, Vec3(w, 0.8f, depth), Vec3(right + 0.5f * w, 0.4f, zc), *h);
        }
    }
    Show(*stretch, std::move(m), "Narrows");
    return stretch;
}

}  // namespace

// Returns null, with nothing built, for a kind that is not one of the five handled here, so
// callers must allow for that.
SceneObject* BuildHazard(Transform& root, const LevelObstacle& o, const HazardLook& look, SceneryTheme theme) {
    SceneObject* made = nullptr;
    switch (o.kind) {
        case ObstacleKind::Slider: made = Slider(root, o, look, theme); break;
        case ObstacleKind::Pendulum: made = PendulumHazard(root, o, look); break;
        case ObstacleKind::Gate: made = Gate(root, o, look); break;
        case ObstacleKind::LaneSplit: made = Split(root, o, look, theme); break;
        case ObstacleKind::Narrows: made = Narrows(root, o, look, theme); break;
        default: return nullptr;
    }
    if (auto* h = made->GetComponent<TrackHazard>()) {
        // A period of zero or less becomes 4, while one of 2.5 is kept; the phase is passed on as
        // it is.
        h->period = o.period > 0 ? o.period : 4.0f;
        h->phase = o.phase;
    }
    return made;
}
