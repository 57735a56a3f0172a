#include "content/character_templates.h"

#include <functional>
#include <string>

#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/mesh_builder.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"
#include "track/AnimatorController.h"
#include "track/Character.h"

namespace {

struct Outfit {
    Color shirt, pants, skin, hair;
};

// Bright shirts read at phone size; the last outfit of each list is the one seats and the
// finish never draw, so it is a plain one.
const Outfit kOutfits[] = {
    {Color::Hex(0xff6b3d), Color::Hex(0x2f4a7a), Color::Hex(0xf2c8a0), Color::Hex(0x3b2616)},
    {Color::Hex(0x38c3ff), Color::Hex(0x3d3d4a), Color::Hex(0xc98d62), Color::Hex(0x1c1c1c)},
    {Color::Hex(0x8ee04e), Color::Hex(0x5a3d2b), Color::Hex(0xf5d2b5), Color::Hex(0xe0b040)},
    {Color::Hex(0xff7ad1), Color::Hex(0x263a5e), Color::Hex(0x8d5a3b), Color::Hex(0x2a1a10)},
    {Color::Hex(0xb0b0b0), Color::Hex(0x505050), Color::Hex(0xe8c4a0), Color::Hex(0x404040)},
};
constexpr int kOutfitCount = sizeof(kOutfits) / sizeof(kOutfits[0]);

SceneObject* Bone(const std::string& name, Transform& parent, Vec3 at) {
    SceneObject* bone = SceneObject::Create(name, &parent);
    bone->GetTransform().SetLocalPosition(at);
    return bone;
}

// Everyone in the same outfit and of the same size is the same four shapes: built once a run
// and shared, so the renderer draws a chain's passengers together.
void Show(SceneObject& object, const std::string& key, const std::function<MeshBuilder()>& shape) {
    object.AddComponent<MeshHolder>(MeshBuilder::Shared(key, shape));
    object.AddComponent<MeshRenderer>(Color::White(), Shading::Smooth);
}

// How finely a person's round shapes are cut. A seated passenger is a few dozen pixels tall
// and a chain seats forty of them: every triangle more is work for nothing a player sees.
struct Detail {
    int roundSegments, capsuleSegments, capsuleRings, headSegments, headRings, dotSegments, dotRings;
};
constexpr Detail kFine{2, 12, 4, 14, 10, 6, 4};
constexpr Detail kCoarse{1, 7, 2, 9, 6, 4, 2};

// A toy-like person 2.2 units tall with its bones as the animator expects them: legs and the
// trunk pivot at the hips, arms at the shoulders, the head at the neck. `seated` bends the legs
// forward and puts the origin at the hips.
void BuildPerson(SceneObject& root, int outfit, float size, bool seated) {
    const Outfit o = kOutfits[outfit];
    const std::string key = std::string(seated ? "Passenger" : "Dancer") + std::to_string(outfit) + "/";
    const Detail d = seated ? kCoarse : kFine;
    float hip = seated ? 0.0f : 0.9f * size;
    Transform& r = root.GetTransform();
    for (int side = -1; side <= 1; side += 2) {
        SceneObject* leg = Bone(side < 0 ? "LegL" : "LegR", r, Vec3(0.16f * side * size, hip, 0));
        Show(*leg, key + "Leg", [o, size, d] {
            MeshBuilder m;
            m.Capsule(0.14f * size, 0.9f * size, o.pants, Placement(Vec3(0, -0.45f * size, 0)), d.capsuleSegments,
                      d.capsuleRings);
            m.RoundedBox(Vec3(0.22f, 0.12f, 0.32f) * size, 0.04f * size, Color::Hex(0x2b2b2b),
                         Placement(Vec3(0, -0.88f * size, 0.06f * size)), d.roundSegments);
            return m;
        });
        if (seated) leg->GetTransform().SetLocalEulerAngles(Vec3(-80, 0, 0));
    }
    SceneObject* body = Bone("Body", r, Vec3(0, hip, 0));
    Show(*body, key + "Torso", [o, size, d] {
        MeshBuilder m;
        m.RoundedBox(Vec3(0.62f, 0.78f, 0.38f) * size, 0.14f * size, o.shirt, Placement(Vec3(0, 0.4f * size, 0)),
                     d.roundSegments);
        m.RoundedBox(Vec3(0.6f, 0.14f, 0.36f) * size, 0.05f * size, o.pants, Placement(Vec3(0, 0.05f * size, 0)),
                     d.roundSegments);
        return m;
    });
    Transform& b = body->GetTransform();
    SceneObject* head = Bone("Head", b, Vec3(0, 0.8f * size, 0));
    Show(*head, key + "Head", [o, size, d] {
        MeshBuilder m;
        m.Sphere(0.29f * size, o.skin, Placement(Vec3(0, 0.28f * size, 0)), d.headSegments, d.headRings);
        m.Sphere(0.3f * size, o.hair, Placement(Vec3(0, 0.36f * size, -0.05f * size), Vec3(0, 0, 0), Vec3(1, 0.75f, 1)),
                 d.headSegments, d.headRings - 2);
        for (int side = -1; side <= 1; side += 2) {
            m.Sphere(0.045f * size, Color::Hex(0x1a1a1a), Placement(Vec3(0.1f * side * size, 0.3f * size, 0.26f * size)),
                     d.dotSegments, d.dotRings);
        }
        m.Box(Vec3(0.12f, 0.03f, 0.02f) * size, Color::Hex(0xb04040), Placement(Vec3(0, 0.17f * size, 0.28f * size)));
        return m;
    });
    for (int side = -1; side <= 1; side += 2) {
        SceneObject* arm = Bone(side < 0 ? "ArmL" : "ArmR", b, Vec3(0.39f * side * size, 0.7f * size, 0));
        Show(*arm, key + "Arm", [o, size, d] {
            MeshBuilder m;
            m.Capsule(0.1f * size, 0.68f * size, o.shirt, Placement(Vec3(0, -0.3f * size, 0)), d.capsuleSegments,
                      d.capsuleRings);
            m.Sphere(0.1f * size, o.skin, Placement(Vec3(0, -0.66f * size, 0)), d.capsuleSegments, d.capsuleRings + 1);
            return m;
        });
        if (seated) arm->GetTransform().SetLocalEulerAngles(Vec3(-50, 0, 0));
    }
}

std::string PassengerPath(int i) { return "Characters/Passenger" + std::to_string(i); }
std::string DancerPath(int i) { return "Characters/Dancer" + std::to_string(i); }

}  // namespace

namespace character_templates {
std::vector<Template> Passengers() {
    std::vector<Template> out;
    for (int i = 0; i < kOutfitCount; ++i) out.push_back(Templates::Find(PassengerPath(i)));
    return out;
}
std::vector<Template> Dancers() {
    std::vector<Template> out;
    for (int i = 0; i < kOutfitCount; ++i) out.push_back(Templates::Find(DancerPath(i)));
    return out;
}
}  // namespace character_templates

void RegisterCharacterTemplates() {
    Templates::Register(character_templates::kMoneyVfx, [](SceneObject& root) {
        AddParticlePreset(root, ParticlePreset::Money)->Settings().playOnStart = false;
    });
    for (int i = 0; i < kOutfitCount; ++i) {
        // Seated: 2.5 times this size in a seat makes a person as tall as the car is wide.
        Templates::Register(PassengerPath(i), [i](SceneObject& root) {
            BuildPerson(root, i, 0.2f, true);
            auto* animator = root.AddComponent<Animator>();
            animator->AddState("Drive", Clips::Seated());
            animator->AddState("Running", Clips::Running());
            animator->AddState("StartFly", Clips::StartFly());
            animator->AddState("Dance", Clips::Dance());
            root.AddComponent<AnimatorController>()->_anim = animator;
        });
        Templates::Register(DancerPath(i), [i](SceneObject& root) {
            BuildPerson(root, i, 1.0f, false);
            auto* animator = root.AddComponent<Animator>();
            SetupCharacterAnimator(*animator);
            root.AddComponent<AnimatorController>()->_anim = animator;
            root.AddComponent<Character>()->_moneyVfx = Templates::Find(character_templates::kMoneyVfx);
            auto* shadow = root.AddComponent<BlobShadow>();
            shadow->radius = 0.5f;
        });
    }
}
