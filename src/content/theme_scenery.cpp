/*
 * Builds the roadside looks of a level as meshes put together from boxes, cylinders, spheres and
 * cones. BuildRoadEdges lays both edges piece by piece and BuildSetPiece picks one landmark; both
 * end in ScenePiece, which makes the object, gets its mesh and hangs a holder and a renderer on
 * it. Unevenness comes from Jitter, which depends on its two numbers alone, so a mesh kept under
 * its key stays right. The sails and the lamp are objects of their own, since one moves and the
 * other has a different material.
 */
#include "content/theme_scenery.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/application.h"
#include "platform/mesh_builder.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"
#include "platform/time.h"
#include "platform/transform.h"

// Mixes the two numbers in 32-bit unsigned arithmetic, where overflow wraps by definition; a
// negative salt, such as the -1 of the arch's left leg, is fine for the same reason. The low 16
// bits divided by 65535 give the result, so both 0 and 1 can come out. Changing a constant here
// reshapes all the scenery that uses it.
float Jitter(int i, int salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

namespace {

// A cone standing on `base`, faceted with `sides` faces.
void Cone(MeshBuilder& m, Vec3 base, float radius, float height, Color color, int sides = 6) {
    // Only the mantle is built, so a cone is open underneath. Neighbouring faces work out their
    // shared corner from the same expression, which leaves no crack: with 6 sides, face 0 ends and
    // face 1 starts at 60 degrees.
    const Vec3 apex = base + Vec3(0, height, 0);
    for (int i = 0; i < sides; ++i) {
        float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(sides);
        Vec3 p0 = base + Vec3(radius * std::cos(a0), 0, radius * std::sin(a0));
        Vec3 p1 = base + Vec3(radius * std::cos(a1), 0, radius * std::sin(a1));
        m.Triangle(p0, apex, p1, color);
    }
}

// Turns its object about its local z axis: the windmill's sails.
class Spin : public Behaviour {
public:
    float degreesPerSecond = 40;

protected:
    void OnFrame() override {
        // The remainder keeps the angle below one turn, so a long session does not wear away the
        // float's precision: 350 plus a step of 20 becomes 10.
        angle_ = std::fmod(angle_ + degreesPerSecond * Time::DeltaTime(), 360.0f);
        GetTransform().SetLocalEulerAngles(Vec3(0, 0, angle_));
    }

private:
    float angle_ = 0;
};

// The sign of facing is the z direction the door and sails look to. The door is part of the
// tower's mesh, so facing belongs in that key; the sails' mesh is the same either way and has a
// fixed key, their side being given by the object's position.
void Windmill(Transform& root, Vec3 at, float facing) {
    SceneObject* mill = ScenePiece("Windmill", root, at, MeshBuilder::Key("Scenery/Windmill", {facing}), [facing] {
        MeshBuilder m;
        m.Cylinder(1.5f, 0.4f, Color::Hex(0x95a5a6), Placement(Vec3(0, 0.2f, 0)), 8);
        for (int k = 0; k < 4; ++k) {
            float r = 1.2f - 0.15f * static_cast<float>(k);
            m.Cylinder(r, 1.6f, k % 2 ? Color::Hex(0xf5f6fa) : Color::Hex(0xdfe6e9), Placement(Vec3(0, 1.2f + 1.6f * static_cast<float>(k), 0)), 8);
        }
        Cone(m, Vec3(0, 7.2f, 0), 1.1f, 1.6f, Color::Hex(0xc0392b), 8);
        m.Box(Vec3(0.6f, 1.0f, 0.1f), Color::Hex(0x6d4c41), Placement(Vec3(0, 0.9f, facing * 0.95f)));
        return m;
    });
    SceneObject* hub = ScenePiece("Sails", mill->GetTransform(), Vec3(0, 6.6f, facing * 1.2f), "Scenery/WindmillSails", [] {
        MeshBuilder sails;
        sails.Cylinder(0.25f, 0.4f, Color::Hex(0x2d3436), Placement(Vec3(0), Vec3(90, 0, 0)), 8);
        for (int k = 0; k < 4; ++k) {
            float a = 90.0f * static_cast<float>(k);
            float rad = a * 0.017453292f;
            // dir points along the blade, and (-dir.y, dir.x) is dir turned by 90 degrees. The
            // spar runs from 0.1 to 3.3 out from the hub; the cloth, 0.6 wide and shifted by 0.35,
            // lies on one side of it, the same way round for all four blades.
            Vec3 dir(std::cos(rad), std::sin(rad), 0);
            sails.Box(Vec3(3.2f, 0.12f, 0.06f), Color::Hex(0x6d4c41), Placement(dir * 1.7f, Vec3(0, 0, a)));
            sails.Box(Vec3(2.4f, 0.6f, 0.04f), Color::Hex(0xecf0f1), Placement(dir * 2.0f + Vec3(-dir.y, dir.x, 0) * 0.35f, Vec3(0, 0, a)));
        }
        return sails;
    });
    hub->AddComponent<Spin>();
}

// The arch spans the road, so it is centred on x = 0 and takes only z. Its shape uses constants
// and Jitter alone, so a fixed key is enough.
void RockArch(Transform& root, float z) {
    ScenePiece("RockArch", root, Vec3(0, 0, z), "Scenery/RockArch", [] {
        MeshBuilder m;
        const Color rock = Color::Hex(0xc56a3c), dark = Color::Hex(0xa0522d), light = Color::Hex(0xe17f4a);
        for (int side = -1; side <= 1; side += 2) {
            for (int k = 0; k < 5; ++k) {
                float w = 2.2f - 0.12f * static_cast<float>(k) + 0.3f * Jitter(k, side + 5);
                Color c = k % 2 ? rock : dark;
                // Blocks 1.3 high are stacked 1.25 apart, so neighbours overlap by 0.05 and no gap
                // shows; five reach a height of 6.3. The salts built from side make the two legs
                // differ, while the turn, with salt 9, is the same in both.
                m.RoundedBox(Vec3(w, 1.3f, w * 0.9f), 0.25f, c,
                             Placement(Vec3(side * (4.6f + 0.2f * Jitter(k, side)), 0.65f + 1.25f * static_cast<float>(k), 0), Vec3(0, 15.0f * Jitter(k, 9), 0)), 1);
            }
        }
        for (int k = 0; k < 7; ++k) {
            float x = -4.8f + 1.6f * static_cast<float>(k);
            // The cosine bends the row into a shallow arc: 7.1 at x = 0 and about 6.3 at both
            // ends, before up to 0.3 of jitter.
            float y = 6.6f + 0.5f * std::cos(0.45f * (x)) + 0.3f * Jitter(k, 3);
            m.RoundedBox(Vec3(1.9f, 1.2f + 0.3f * Jitter(k, 4), 2.0f), 0.25f, k % 2 ? light : rock, Placement(Vec3(x, y, 0), Vec3(0, 0, 8.0f * (Jitter(k, 6) - 0.5f))), 1);
        }
        for (int k = 0; k < 6; ++k) {
            float side = k % 2 ? 1.0f : -1.0f;
            Cone(m, Vec3(side * (9.0f + 3.0f * Jitter(k, 1)), 0, 6.0f * (Jitter(k, 2) - 0.5f) + 4.0f * static_cast<float>(k) - 10.0f),
                 1.0f + 0.6f * Jitter(k, 8), 3.0f + 3.0f * Jitter(k, 7), k % 3 ? rock : dark, 5);
        }
        return m;
    });
}

// side is +1 when the group stands at positive x, so -side points to the road. The door, tunnel
// and nose are placed by it; the mirrored group is thus another mesh and needs side in its key.
void SnowmanAndIgloo(Transform& root, Vec3 at, float side) {
    ScenePiece("SnowmanAndIgloo", root, at, MeshBuilder::Key("Scenery/SnowmanAndIgloo", {side}), [side] {
        MeshBuilder m;
        const Color snow = Color::Hex(0xeef3f8), ice = Color::Hex(0xb9d7ee);
        // The igloo: a dome (its lower half under the ground) with the seams between its rings of
        // blocks, and its door tunnel facing the road. Loose blocks in rings read as a heap of ice.
        constexpr float kDome = 2.4f;
        m.Sphere(kDome, snow, Placement(Vec3(0)), 14, 10);
        for (int ring = 1; ring <= 3; ++ring) {
            // By Pythagoras the ring gets the dome's radius at its height, plus 0.03 to stand out.
            // The second ring, at y = 1.1, gives the root of 5.76 - 1.21, about 2.13, and so 2.16.
            float y = 0.55f * static_cast<float>(ring);
            m.Cylinder(std::sqrt(kDome * kDome - y * y) + 0.03f, 0.09f, Color::Hex(0x8fb6d9), Placement(Vec3(0, y, 0)), 14);
        }
        m.Cylinder(0.75f, 1.6f, snow, Placement(Vec3(-side * 2.55f, 0.25f, 0), Vec3(0, 0, 90)), 10);
        m.Cylinder(0.78f, 0.08f, ice, Placement(Vec3(-side * 3.3f, 0.25f, 0), Vec3(0, 0, 90)), 10);
        m.Box(Vec3(0.1f, 0.75f, 0.8f), Color::Hex(0x2d3436), Placement(Vec3(-side * 3.36f, 0.4f, 0)));
        // The snowman beside it, looking at the road.
        const Vec3 s(-side * 1.0f, 0, -4.0f);
        m.Sphere(1.0f, snow, Placement(s + Vec3(0, 0.9f, 0)), 10, 6);
        m.Sphere(0.72f, snow, Placement(s + Vec3(0, 2.3f, 0)), 10, 6);
        m.Sphere(0.5f, snow, Placement(s + Vec3(0, 3.3f, 0)), 10, 6);
        m.Cylinder(0.42f, 0.12f, Color::Hex(0x2d3436), Placement(s + Vec3(0, 3.72f, 0)), 10);
        m.Cylinder(0.3f, 0.5f, Color::Hex(0x2d3436), Placement(s + Vec3(0, 4.0f, 0)), 10);
        m.Box(Vec3(0.5f, 0.14f, 0.14f), Color::Hex(0xe67e22), Placement(s + Vec3(-side * 0.55f, 3.3f, 0)));
        m.Box(Vec3(1.2f, 0.2f, 0.24f), Color::Hex(0xc0392b), Placement(s + Vec3(0, 2.85f, 0), Vec3(0, 0, 10)));
        return m;
    });
}

void Lighthouse(Transform& root, Vec3 at) {
    SceneObject* tower = ScenePiece("Lighthouse", root, at, "Scenery/Lighthouse", [] {
        MeshBuilder m;
        m.Cylinder(2.4f, 1.0f, Color::Hex(0x636e72), Placement(Vec3(0, 0.5f, 0)), 9);
        // The six bands fill the height from 1.0 to 9.4. The gallery above them ends at 9.6 and
        // the lid starts at 11.15; the lamp, 1.6 high about 10.4, closes that space, so a change
        // to one height moves the others.
        for (int k = 0; k < 6; ++k) {
            float r = 1.3f - 0.09f * static_cast<float>(k);
            m.Cylinder(r, 1.4f, k % 2 ? Color::Hex(0xf5f6fa) : Color::Hex(0xe84118), Placement(Vec3(0, 1.7f + 1.4f * static_cast<float>(k), 0)), 10);
        }
        m.Cylinder(1.2f, 0.2f, Color::Hex(0x2d3436), Placement(Vec3(0, 9.5f, 0)), 10);
        m.Cylinder(0.95f, 0.3f, Color::Hex(0x2d3436), Placement(Vec3(0, 11.3f, 0)), 10);
        Cone(m, Vec3(0, 11.45f, 0), 1.0f, 1.0f, Color::Hex(0xe84118), 10);
        return m;
    });
    SceneObject* glow = ScenePiece("Lamp", tower->GetTransform(), Vec3(0, 10.4f, 0), "Scenery/LighthouseLamp", [] {
        MeshBuilder lamp;
        lamp.Cylinder(0.8f, 1.6f, Color::Hex(0xffe066, 0.9f), Placement(Vec3(0, 0, 0)), 10);
        return lamp;
    });
    auto& material = glow->GetComponent<MeshRenderer>()->GetMaterial();
    material.unlit = true;
}

}  // namespace

SceneObject* ScenePiece(const std::string& name, Transform& parent, Vec3 at, const std::string& key,
                        const std::function<MeshBuilder()>& shape) {
    SceneObject* o = SceneObject::Create(name, &parent);
    o->GetTransform().SetLocalPosition(at);
    SharedMesh mesh;
    // Without drawing the mesh stays null, yet the holder and the renderer are still added, so
    // code that fetches the renderer, as Lighthouse does, works in both kinds of run.
    if (Application::DrawsFrames()) mesh = key.empty() ? shape().Build(name) : MeshBuilder::Shared(key, shape);
    o->AddComponent<MeshHolder>(std::move(mesh));
    o->AddComponent<MeshRenderer>(Color::White());
    return o;
}

void BuildRoadEdges(Transform& root, SceneryTheme theme, float start, float end, float edge, const EdgeColours& colours) {
    // The key must name all that the function below captures: theme, start, end, edge and the
    // three colours. A value left out would let one level show the edges made for another.
    const std::string key = MeshBuilder::Key(
        MeshBuilder::Key("Scenery/RoadEdges", {static_cast<float>(theme), start, end, edge}),
        {colours.kerbA, colours.kerbB, colours.ground});
    ScenePiece("RoadEdges", root, Vec3(0), key, [theme, start, end, edge, colours] {
        MeshBuilder m;
        int i = 0;
        for (int side = -1; side <= 1; side += 2) {
            i = 0;
            // A piece that begins before end is laid in full: from 0 to 10.5 there are eleven and
            // the last reaches 11. With end at or below start the mesh stays empty. i restarts for
            // the second side, so stripes and posts match across the road.
            for (float z = start; z < end; z += 1.0f, ++i) {
                const float zc = z + 0.5f;
                switch (theme) {
                    case SceneryTheme::Desert: {
                        // A sandy shoulder with rocks along it, no kerb.
                        // The rocks are the arch's sandstone: the theme's kerb red and white read as
                        // painted kerb stones (or snowballs) strewn in the sand.
                        m.Box(Vec3(0.45f, 0.04f, 1.0f), colours.ground, Placement(Vec3(side * (edge + 0.2f), 0.0f, zc)));
                        if (i % 3 == 0) {
                            float s = 0.18f + 0.2f * Jitter(i, side + 2);
                            m.RoundedBox(Vec3(s * 1.6f, s, s * 1.3f), s * 0.3f, Jitter(i, side + 7) > 0.5f ? Color::Hex(0xc56a3c) : Color::Hex(0xa0522d),
                                         Placement(Vec3(side * (edge + 0.3f + 0.2f * Jitter(i, 4)), s * 0.45f, zc), Vec3(0, 40.0f * Jitter(i, 3), 0)), 1);
                        }
                        break;
                    }
                    case SceneryTheme::Snow:
                        m.Box(Vec3(0.35f, 0.14f, 1.0f), i % 2 ? colours.kerbA : colours.kerbB, Placement(Vec3(side * (edge + 0.17f), 0.03f, zc)));
                        if (i % 2 == 0) {
                            // Stretched by 1.6, a lump is 2.56 long while lumps come every 2, so
                            // they run together into one bank. The flattening leaves 0.28 to 0.48
                            // above the ground, with the other half below it.
                            float h = 0.35f + 0.25f * Jitter(i, side + 11);
                            m.Sphere(0.8f, Color::Hex(0xf4f8fc), Placement(Vec3(side * (edge + 0.95f), 0.0f, zc), Vec3(0), Vec3(1.0f, h, 1.6f)), 9, 5);
                        }
                        break;
                    case SceneryTheme::Dusk:
                        // A guard rail on posts, with a reflector on every other post.
                        m.Box(Vec3(0.3f, 0.06f, 1.0f), colours.kerbB, Placement(Vec3(side * (edge + 0.17f), 0.03f, zc)));
                        // The length of 1.02 against a spacing of 1 makes neighbouring pieces
                        // overlap, so no slit shows in the rail.
                        m.Box(Vec3(0.08f, 0.22f, 1.02f), Color::Hex(0xb2bec3), Placement(Vec3(side * (edge + 0.3f), 0.55f, zc)));
                        // Post and reflector come as a pair on even pieces, 2 apart: the post
                        // behind the rail, the reflector on its road side.
                        if (i % 2 == 0) {
                            m.Box(Vec3(0.1f, 0.6f, 0.1f), Color::Hex(0x636e72), Placement(Vec3(side * (edge + 0.36f), 0.3f, zc)));
                            m.Box(Vec3(0.04f, 0.1f, 0.1f), colours.kerbA, Placement(Vec3(side * (edge + 0.25f), 0.55f, zc)));
                        }
                        break;
                    case SceneryTheme::Meadow:
                    // A theme value not listed gets the meadow's kerb, just as it gets the
                    // windmill in BuildSetPiece.
                    default:
                        m.Box(Vec3(0.35f, 0.14f, 1.0f), i % 2 ? colours.kerbA : colours.kerbB, Placement(Vec3(side * (edge + 0.17f), 0.03f, zc)));
                        break;
                }
            }
        }
        return m;
    });
}

void BuildSetPiece(Transform& root, SceneryTheme theme, const LevelDescription& level, float edge) {
    // Place and side follow from the finish alone, so a level looks the same on every run. A
    // finish at 121 gives 66.55, rounded to 67, and its odd whole part puts the piece at positive
    // x; 120 gives 66 and the other side. The arch ignores side and edge.
    const float z = std::round(level.finishZ * 0.55f);
    const float side = static_cast<int>(level.finishZ) % 2 ? 1.0f : -1.0f;
    switch (theme) {
        case SceneryTheme::Desert: RockArch(root, z); break;
        case SceneryTheme::Snow: SnowmanAndIgloo(root, Vec3(side * (edge + 4.5f), 0, z), side); break;
        case SceneryTheme::Dusk: Lighthouse(root, Vec3(side * (edge + 4.2f), 0, z)); break;
        case SceneryTheme::Meadow:
        default: Windmill(root, Vec3(side * (edge + 4.5f), 0, z), -1.0f); break;
    }
}
