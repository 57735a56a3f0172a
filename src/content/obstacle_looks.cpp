#include "content/obstacle_looks.h"

#include <cmath>
#include <string>

#include "content/theme_scenery.h"
#include "content/track_templates.h"
#include "platform/mesh_builder.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"

namespace {
using track_templates::kDeviderWidth;
using track_templates::kPorebrikWidth;
using track_templates::kTrafaretWidth;

// Every look stays inside its kind's collider across the road (what decides a hit) and near
// it in height and depth, so what the player sees is what the car meets:
//   bollard: a capsule of radius 0.34, 1.0 high;  kerb: 1.6 x 0.6 x 0.55;
//   barrier: 1.6 x 0.8 x 0.9;  sign: 1.6 x 1.3 x 0.3  (across, up, along the road).

// Two posts just inside the sign's ends, `height` tall.
void Posts(MeshBuilder& m, float height, float size, Color color) {
    for (int side = -1; side <= 1; side += 2) {
        m.Box(Vec3(size, height, size), color, Placement(Vec3(side * (0.5f * kTrafaretWidth - 0.5f * size - 0.01f), 0.5f * height, 0)));
    }
}

// The parts of a look that reach furthest across the road, made as the road works' looks make
// theirs: centred and unturned, a bar's ends and a ring's rim then fall on exactly the same
// numbers, and everything else in a look stays inside them.
void Span(MeshBuilder& m, float width, float height, float depth, Color color, float y, float z = 0) {
    m.Box(Vec3(width, height, depth), color, Placement(Vec3(0, y, z)));
}
void Rim(MeshBuilder& m, float height, Color color, float y) {
    m.Cylinder(track_templates::kCylinderLookRadius, height, color, Placement(Vec3(0, y, 0)), 16);
}

// A barrier built as a wall: a footing as wide as the barrier, courses of blocks each set half a
// block along from the one below, and a cap along the top.
struct Coursed {
    int rows;
    float rowHeight;
    int perRow;
    float depth;
    float bevel;
    Color a, b, footing, cap;
    int salt;  // a wall's own unevenness
};

MeshBuilder CoursedWall(const Coursed& w) {
    MeshBuilder m;
    Span(m, kDeviderWidth, 0.04f, w.depth + 0.06f, w.footing, 0.02f);
    const float block = kDeviderWidth / static_cast<float>(w.perRow);
    for (int row = 0; row < w.rows; ++row) {
        const float y = w.rowHeight * (static_cast<float>(row) + 0.5f);
        const bool offset = row % 2 == 1;
        const int count = offset ? w.perRow + 1 : w.perRow;
        for (int k = 0; k < count; ++k) {
            float left = -0.5f * kDeviderWidth + block * (static_cast<float>(k) - (offset ? 0.5f : 0.0f));
            float right = left + block;
            left = std::fmax(left, -0.5f * kDeviderWidth);
            right = std::fmin(right, 0.5f * kDeviderWidth);
            const float lift = 0.02f * Jitter(row * 16 + k, w.salt);
            m.RoundedBox(Vec3(right - left - 0.03f, w.rowHeight - 0.02f + lift, w.depth - 0.04f * Jitter(k, w.salt + row)), w.bevel,
                         (row + k) % 2 ? w.a : w.b, Placement(Vec3(0.5f * (left + right), y, 0)), 1);
        }
    }
    const float top = w.rowHeight * static_cast<float>(w.rows);
    m.RoundedBox(Vec3(kDeviderWidth - 0.04f, 0.1f, w.depth), 0.04f, w.cap, Placement(Vec3(0, top + 0.04f, 0)), 1);
    return m;
}

// The meadow: a farm's things left on a country road.
MeshBuilder HayBale() {
    const Color straw = Color::Hex(0xe8c15a), strawDark = Color::Hex(0xc99a3a), twine = Color::Hex(0x8e5b2e);
    MeshBuilder m;
    Rim(m, 0.03f, strawDark, 0.015f);  // straw shed round its foot
    m.Cylinder(0.34f, 0.86f, straw, Placement(Vec3(0, 0.43f, 0)), 12);
    m.Cylinder(0.345f, 0.05f, twine, Placement(Vec3(0, 0.24f, 0)), 12);
    m.Cylinder(0.345f, 0.05f, twine, Placement(Vec3(0, 0.62f, 0)), 12);
    // The roll's turns on its top.
    m.Cylinder(0.24f, 0.02f, strawDark, Placement(Vec3(0, 0.865f, 0)), 12);
    m.Cylinder(0.12f, 0.03f, straw, Placement(Vec3(0, 0.87f, 0)), 10);
    return m;
}

MeshBuilder Hedge() {
    const Color leaf = Color::Hex(0x2f9e44), leafDark = Color::Hex(0x237a36), soil = Color::Hex(0x6d4c41);
    MeshBuilder m;
    Span(m, track_templates::kPorebrikLookWidth, 0.05f, 0.55f, soil, 0.025f);
    m.RoundedBox(Vec3(kPorebrikWidth - 0.04f, 0.34f, 0.48f), 0.08f, leafDark, Placement(Vec3(0, 0.21f, 0)), 1);
    for (int k = 0; k < 5; ++k) {
        const float x = -0.56f + 0.28f * static_cast<float>(k);
        m.Sphere(0.2f + 0.03f * Jitter(k, 1), k % 2 ? leaf : leafDark,
                 Placement(Vec3(x, 0.36f + 0.03f * Jitter(k, 2), 0), Vec3(0, 30.0f * Jitter(k, 3), 0), Vec3(1, 0.75f, 1.15f)), 6, 4);
    }
    // A few flowers in it.
    const Color petals[] = {Color::White(), Color::Hex(0xffd32a), Color::Hex(0xff6b81)};
    for (int k = 0; k < 4; ++k) {
        m.Box(Vec3(0.07f, 0.07f, 0.07f), petals[k % 3],
              Placement(Vec3(-0.55f + 0.37f * static_cast<float>(k), 0.44f + 0.05f * Jitter(k, 4), -0.2f + 0.4f * Jitter(k, 5))));
    }
    return m;
}

// Dry stone with turf along its top, as old field walls carry.
MeshBuilder StoneWall() {
    return CoursedWall({3, 0.23f, 4, 0.56f, 0.05f, Color::Hex(0xa4a9ad), Color::Hex(0x868c91), Color::Hex(0x6d6f70),
                        Color::Hex(0x4caf50), 11});
}

MeshBuilder FarmGate() {
    const Color paint = Color::Hex(0xf5f6fa), post = Color::Hex(0x7b5e57);
    MeshBuilder m;
    Posts(m, 1.3f, 0.16f, post);
    const float inner = kTrafaretWidth - 0.32f;
    for (int k = 0; k < 3; ++k) {
        m.Box(Vec3(inner, 0.11f, 0.07f), paint, Placement(Vec3(0, 0.32f + 0.26f * static_cast<float>(k), 0)));
    }
    // The top rail runs over both posts.
    Span(m, kTrafaretWidth, 0.12f, 0.08f, paint, 1.1f, 0.01f);
    // The brace from the hinge foot to the latch top.
    const float rise = 0.78f, brace = std::sqrt(inner * inner + rise * rise);
    m.Box(Vec3(brace, 0.1f, 0.06f), paint, Placement(Vec3(0, 0.71f, 0.06f), Vec3(0, 0, std::atan2(rise, inner) * 57.29578f)));
    return m;
}

// The desert: a ranch's and a dig's gear on a dusty road.
MeshBuilder TimberBarrel() {
    const Color wood = Color::Hex(0xa0693a), woodLight = Color::Hex(0xb97c46), hoop = Color::Hex(0x3d3d3d);
    MeshBuilder m;
    Rim(m, 0.03f, Color::Hex(0xc9a36b), 0.015f);  // sand drifted round its foot
    // Staves bulge at the middle and draw in at the ends.
    m.Cylinder(0.3f, 0.9f, wood, Placement(Vec3(0, 0.45f, 0)), 10);
    m.Cylinder(0.34f, 0.5f, woodLight, Placement(Vec3(0, 0.45f, 0)), 10);
    m.Cylinder(0.345f, 0.05f, hoop, Placement(Vec3(0, 0.22f, 0)), 10);
    m.Cylinder(0.345f, 0.05f, hoop, Placement(Vec3(0, 0.68f, 0)), 10);
    m.Cylinder(0.305f, 0.05f, hoop, Placement(Vec3(0, 0.05f, 0)), 10);
    m.Cylinder(0.305f, 0.05f, hoop, Placement(Vec3(0, 0.86f, 0)), 10);
    m.Cylinder(0.25f, 0.02f, Color::Hex(0x7a4e2b), Placement(Vec3(0, 0.905f, 0)), 10);
    return m;
}

MeshBuilder Sandbags() {
    const Color bag = Color::Hex(0xcdb27f), bagDark = Color::Hex(0xb39562);
    MeshBuilder m;
    Span(m, track_templates::kPorebrikLookWidth, 0.03f, 0.56f, Color::Hex(0xd8c08f), 0.015f);  // spilt sand
    for (int k = 0; k < 4; ++k) {
        m.RoundedBox(Vec3(0.38f, 0.2f, 0.5f), 0.08f, k % 2 ? bag : bagDark,
                     Placement(Vec3(-0.6f + 0.4f * static_cast<float>(k), 0.1f, 0), Vec3(0, 6.0f * (Jitter(k, 21) - 0.5f), 0)), 1);
    }
    for (int k = 0; k < 3; ++k) {
        m.RoundedBox(Vec3(0.38f, 0.19f, 0.46f), 0.08f, k % 2 ? bagDark : bag,
                     Placement(Vec3(-0.4f + 0.4f * static_cast<float>(k), 0.29f, 0), Vec3(0, 8.0f * (Jitter(k, 22) - 0.5f), 0)), 1);
    }
    return m;
}

MeshBuilder SandstoneWall() {
    return CoursedWall({2, 0.34f, 2, 0.6f, 0.08f, Color::Hex(0xd9a066), Color::Hex(0xc1814a), Color::Hex(0xc1814a),
                        Color::Hex(0xe8b980), 31});
}

MeshBuilder RanchFence() {
    const Color post = Color::Hex(0x6d4c41), plank = Color::Hex(0xc8a27a), board = Color::Hex(0xc0392b);
    MeshBuilder m;
    Posts(m, 1.3f, 0.14f, post);
    const float inner = kTrafaretWidth - 0.1f;
    m.Box(Vec3(inner, 0.16f, 0.06f), plank, Placement(Vec3(0, 0.45f, 0.07f), Vec3(0, 0, 3)));
    Span(m, kTrafaretWidth, 0.16f, 0.06f, plank, 1.12f, 0.07f);
    // A painted board across the middle: the way is shut.
    m.Box(Vec3(0.9f, 0.36f, 0.05f), board, Placement(Vec3(0, 0.8f, 0.1f)));
    m.Box(Vec3(0.7f, 0.08f, 0.06f), Color::Hex(0xf5f6fa), Placement(Vec3(0, 0.8f, 0.1f)));
    return m;
}

// Snow: what winter leaves on a mountain road.
MeshBuilder IceBlock() {
    const Color ice = Color::Hex(0x8fd0f2), iceLight = Color::Hex(0xc4e8fa), snow = Color::Hex(0xf4f8fc);
    MeshBuilder m;
    Rim(m, 0.05f, snow, 0.0f);  // a drift round its foot
    m.Box(Vec3(0.56f, 0.8f, 0.56f), ice, Placement(Vec3(0, 0.4f, 0)));
    // A clearer core catching the light on two faces, and snow settled on the top.
    m.Box(Vec3(0.4f, 0.6f, 0.58f), iceLight, Placement(Vec3(0.04f, 0.42f, 0)));
    m.Box(Vec3(0.58f, 0.56f, 0.4f), iceLight, Placement(Vec3(0, 0.38f, -0.04f)));
    m.RoundedBox(Vec3(0.6f, 0.12f, 0.6f), 0.05f, snow, Placement(Vec3(0, 0.84f, 0)), 1);
    return m;
}

MeshBuilder SnowBank() {
    const Color snow = Color::Hex(0xeef3f8), shade = Color::Hex(0xdde6ef), pole = Color::Hex(0xe84118);
    MeshBuilder m;
    Span(m, track_templates::kPorebrikLookWidth, 0.06f, 0.56f, shade, 0.03f);
    m.RoundedBox(Vec3(kPorebrikWidth - 0.02f, 0.18f, 0.52f), 0.07f, shade, Placement(Vec3(0, 0.09f, 0)), 1);
    for (int k = 0; k < 3; ++k) {
        m.Sphere(0.3f, k % 2 ? shade : snow,
                 Placement(Vec3(-0.5f + 0.5f * static_cast<float>(k), 0.16f, 0), Vec3(0, 40.0f * Jitter(k, 41), 0),
                           Vec3(1.05f, 0.8f + 0.2f * Jitter(k, 42), 0.85f)), 8, 4);
    }
    // Marker poles at its ends, so it reads against the snow beside the road.
    for (int side = -1; side <= 1; side += 2) {
        m.Cylinder(0.035f, 0.62f, pole, Placement(Vec3(side * 0.74f, 0.31f, 0)), 6);
        m.Cylinder(0.04f, 0.1f, Color::White(), Placement(Vec3(side * 0.74f, 0.46f, 0)), 6);
    }
    return m;
}

// Blocks of ice under settled snow.
MeshBuilder IceWall() {
    const Color snow = Color::Hex(0xf4f8fc);
    return CoursedWall({3, 0.23f, 3, 0.52f, 0.03f, Color::Hex(0x9ad4f0), Color::Hex(0xcdebfa), snow, snow, 51});
}

MeshBuilder SkiFence() {
    const Color pole = Color::Hex(0x0652dd), net = Color::Hex(0xff6b1a), netDark = Color::Hex(0xd9480f);
    MeshBuilder m;
    for (int side = -1; side <= 1; side += 2) {
        const float x = side * (0.5f * kTrafaretWidth - 0.06f);
        m.Cylinder(0.05f, 1.3f, pole, Placement(Vec3(x, 0.65f, 0)), 8);
        m.Cylinder(0.06f, 0.08f, Color::White(), Placement(Vec3(x, 1.3f, 0)), 8);
    }
    Span(m, kTrafaretWidth, 0.03f, 0.03f, netDark, 1.18f);  // the rope it hangs from
    // The net: a panel with darker cords across it.
    m.Box(Vec3(kTrafaretWidth - 0.16f, 0.74f, 0.03f), net, Placement(Vec3(0, 0.8f, 0)));
    for (int k = 0; k < 4; ++k) {
        m.Box(Vec3(kTrafaretWidth - 0.16f, 0.035f, 0.05f), netDark, Placement(Vec3(0, 0.5f + 0.2f * static_cast<float>(k), 0)));
    }
    for (int k = 0; k < 5; ++k) {
        m.Box(Vec3(0.035f, 0.74f, 0.05f), netDark, Placement(Vec3(-0.56f + 0.28f * static_cast<float>(k), 0.8f, 0)));
    }
    return m;
}

struct Look {
    const char* key;  // names the shared mesh
    MeshBuilder (*shape)();
    Shading shading;
};

// The theme's look of a kind, or none where the template's own serves (the road works at dusk).
const Look* LookOf(ObstacleKind kind, SceneryTheme theme) {
    static const Look kMeadow[] = {{"Obstacle/Meadow/HayBale", HayBale, Shading::Smooth},
                                   {"Obstacle/Meadow/FarmGate", FarmGate, Shading::Flat},
                                   {"Obstacle/Meadow/Hedge", Hedge, Shading::Flat},
                                   {"Obstacle/Meadow/StoneWall", StoneWall, Shading::Flat}};
    static const Look kDesert[] = {{"Obstacle/Desert/TimberBarrel", TimberBarrel, Shading::Flat},
                                   {"Obstacle/Desert/RanchFence", RanchFence, Shading::Flat},
                                   {"Obstacle/Desert/Sandbags", Sandbags, Shading::Flat},
                                   {"Obstacle/Desert/SandstoneWall", SandstoneWall, Shading::Flat}};
    static const Look kSnow[] = {{"Obstacle/Snow/IceBlock", IceBlock, Shading::Flat},
                                 {"Obstacle/Snow/SkiFence", SkiFence, Shading::Flat},
                                 {"Obstacle/Snow/SnowBank", SnowBank, Shading::Flat},
                                 {"Obstacle/Snow/IceWall", IceWall, Shading::Flat}};
    // In the order of the ordinary kinds: Cylinder, Trafaret, Porebrik, Devider.
    const int index = static_cast<int>(kind);
    if (IsHazardKind(kind) || index < 0 || index > static_cast<int>(ObstacleKind::Devider)) return nullptr;
    switch (theme) {
        case SceneryTheme::Meadow: return &kMeadow[index];
        case SceneryTheme::Desert: return &kDesert[index];
        case SceneryTheme::Snow: return &kSnow[index];
        case SceneryTheme::Dusk:
        default: return nullptr;
    }
}

// Renderers are grouped by mesh and shading, not by material: one material for each shading does.
const MaterialHandle& LookMaterial(Shading shading) {
    static const MaterialHandle flat = MakeMaterial(Color::White(), Shading::Flat);
    static const MaterialHandle smooth = MakeMaterial(Color::White(), Shading::Smooth);
    return shading == Shading::Smooth ? smooth : flat;
}

}  // namespace

void DressObstacle(SceneObject& obstacle, ObstacleKind kind, SceneryTheme theme) {
    const Look* look = LookOf(kind, theme);
    auto* holder = obstacle.GetComponent<MeshHolder>();
    auto* renderer = obstacle.GetComponent<MeshRenderer>();
    if (!look || !holder || !renderer) return;
    holder->SetMesh(MeshBuilder::Shared(look->key, look->shape));
    renderer->SetSharedMaterial(LookMaterial(look->shading));
}

bool WallBlock(MeshBuilder& m, SceneryTheme theme, Vec3 size, Vec3 at, int i) {
    const float bevel = std::fmin(0.05f, 0.25f * std::fmin(size.x, size.z));
    switch (theme) {
        case SceneryTheme::Meadow: {
            // A clipped hedge: a leafy block with a rounded crown.
            const Color leaf = Color::Hex(0x2f9e44), leafDark = Color::Hex(0x237a36);
            m.RoundedBox(Vec3(size.x, 0.8f * size.y, size.z), bevel, i % 2 ? leaf : leafDark, Placement(at - Vec3(0, 0.1f * size.y, 0)), 1);
            m.Sphere(0.5f, i % 2 ? leafDark : leaf,
                     Placement(at + Vec3(0, 0.3f * size.y, 0), Vec3(0), Vec3(0.92f * size.x, 0.45f * size.y, 0.92f * size.z)), 6, 3);
            break;
        }
        case SceneryTheme::Desert: {
            // Sandstone laid in two courses.
            const Color sand = Color::Hex(0xd9a066), sandDark = Color::Hex(0xc1814a);
            const float half = 0.5f * size.y;
            m.RoundedBox(Vec3(size.x, half - 0.02f, size.z), bevel, i % 2 ? sand : sandDark, Placement(at - Vec3(0, 0.25f * size.y, 0)), 1);
            m.RoundedBox(Vec3(size.x - 0.04f, half - 0.02f, size.z - 0.04f), bevel, i % 2 ? sandDark : sand,
                         Placement(at + Vec3(0, 0.25f * size.y, 0)), 1);
            break;
        }
        case SceneryTheme::Snow: {
            // Snow pushed up by the plough, with a marker pole now and then.
            const Color snow = Color::Hex(0xeef3f8), shade = Color::Hex(0xdde6ef);
            m.RoundedBox(Vec3(size.x, 0.6f * size.y, size.z), bevel, shade, Placement(at - Vec3(0, 0.2f * size.y, 0)), 1);
            m.Sphere(0.5f, i % 2 ? shade : snow,
                     Placement(at + Vec3(0, 0.1f * size.y, 0), Vec3(0), Vec3(0.95f * size.x, 0.75f * size.y, 0.95f * size.z)), 7, 4);
            if (i % 3 == 0) {
                m.Cylinder(0.035f, 0.6f, Color::Hex(0xe84118), Placement(at + Vec3(0, 0.5f * size.y + 0.1f, 0)), 6);
            }
            break;
        }
        case SceneryTheme::Dusk:
        default: return false;
    }
    return true;
}

bool SliderLook(MeshBuilder& m, SceneryTheme theme, float width, Color warn) {
    const Color wheel = Color::Hex(0x2d3436);
    // Wheels on both long sides, turning as it runs across the road.
    auto wheels = [&](float radius) {
        for (int side = -1; side <= 1; side += 2) {
            for (int end = -1; end <= 1; end += 2) {
                m.Cylinder(radius, 0.08f, wheel, Placement(Vec3(end * 0.3f * width, radius, side * 0.38f), Vec3(90, 0, 0)), 10);
            }
        }
    };
    switch (theme) {
        case SceneryTheme::Meadow:
            // A hay wagon: a plank bed with a red side board, piled high with hay.
            wheels(0.2f);
            m.Box(Vec3(width, 0.2f, 0.74f), Color::Hex(0x8d5a3b), Placement(Vec3(0, 0.32f, 0)));
            m.Box(Vec3(width - 0.06f, 0.14f, 0.78f), warn, Placement(Vec3(0, 0.46f, 0)));
            m.RoundedBox(Vec3(width - 0.1f, 0.42f, 0.7f), 0.12f, Color::Hex(0xe8c15a), Placement(Vec3(0, 0.72f, 0)), 1);
            return true;
        case SceneryTheme::Desert:
            // A mine cart of rusty iron, heaped with ore.
            wheels(0.16f);
            m.Box(Vec3(width, 0.55f, 0.72f), Color::Hex(0x8e5634), Placement(Vec3(0, 0.5f, 0)));
            m.Box(Vec3(width, 0.08f, 0.76f), warn, Placement(Vec3(0, 0.8f, 0)));
            m.Sphere(0.5f, Color::Hex(0x7f8c8d), Placement(Vec3(0, 0.84f, 0), Vec3(0), Vec3(0.85f * width, 0.3f, 0.6f)), 7, 3);
            return true;
        case SceneryTheme::Snow:
            // A block of ice on a sled's runners, its front painted to be seen.
            for (int side = -1; side <= 1; side += 2) {
                m.Box(Vec3(width, 0.05f, 0.06f), wheel, Placement(Vec3(0, 0.03f, side * 0.3f)));
            }
            m.Box(Vec3(width, 0.8f, 0.76f), Color::Hex(0x8fd0f2), Placement(Vec3(0, 0.48f, 0)));
            m.Box(Vec3(width, 0.16f, 0.78f), warn, Placement(Vec3(0, 0.3f, 0)));
            m.RoundedBox(Vec3(width, 0.12f, 0.8f), 0.05f, Color::Hex(0xf4f8fc), Placement(Vec3(0, 0.9f, 0)), 1);
            return true;
        case SceneryTheme::Dusk:
        default: return false;
    }
}
