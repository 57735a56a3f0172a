/*
 * Registers the builders that put together what stands on the road: wheel pick-ups, four kinds of
 * obstacle, diamonds, fog blocks, the drag lesson and the finish. A builder receives a root
 * object, gives it its looks and, where it can be hit, a trigger collider, and adds the game
 * component that acts on it. Looks that hover are children of the root, so the collider keeps
 * still while they move. Shapes that a level repeats go through ShowShared under a fixed key,
 * while the finish builds its own with Show. Hovering pieces share one small cache of poses.
 */
#include "content/track_templates.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "assembly/Wheel.h"
#include "flow/GameMonitor.h"
#include "content/character_templates.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/effects.h"
#include "platform/mesh_builder.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "track/CubeForFog.h"
#include "track/Diamond.h"
#include "track/Finish.h"
#include "track/ObstacleCylinder.h"
#include "track/ObstacleDevider.h"
#include "track/ObstaclePorebrik.h"
#include "track/ObstacleTrafaret.h"
#include "track/UiHandTeacher.h"

namespace {
using namespace track_templates;

SceneObject* Child(const std::string& name, Transform& parent, Vec3 at) {
    SceneObject* o = SceneObject::Create(name, &parent);
    o->GetTransform().SetLocalPosition(at);
    return o;
}

// Builds a new mesh at every call, which suits the single pieces of the finish. The renderer stays
// white because the colours are given to the shapes themselves.
void Show(SceneObject& o, const MeshBuilder& shape, const std::string& name, Shading shading = Shading::Flat) {
    o.AddComponent<MeshHolder>(shape.Build(name));
    o.AddComponent<MeshRenderer>(Color::White(), shading);
}

// What a level holds many of (road parts, diamonds, obstacles, fog) is one shape each, built
// once a run and shared: the renderer draws every copy of it together.
void ShowShared(SceneObject& o, const std::string& key, const std::function<MeshBuilder()>& shape,
                Shading shading = Shading::Flat) {
    // The key alone picks the mesh, so two different shapes need two different keys, and a shape
    // must not depend on anything that can change between calls.
    o.AddComponent<MeshHolder>(MeshBuilder::Shared(key, shape));
    o.AddComponent<MeshRenderer>(Color::White(), shading);
}

// Turns and bobs a collectible so it catches the eye on the road; looks only.
class Hover : public Behaviour {
public:
    float turnSpeed = 90;
    float bob = 0.12f;

protected:
    // The resting place is read once and later poses are offsets from it; adding the lift to the
    // current position instead would make the piece drift.
    void OnStart() override { base_ = GetTransform().LocalPosition(); }
    void OnFrame() override {
        // Only the look turns and bobs, and only a drawing reads it; its pose follows from the
        // game time alone, so a frame that is drawn again finds it where it would have been.
        if (!Application::DrawsFrames()) return;
        // The reference points into the shared cache and is good only until its slot is filled
        // again, so it is used at once and not kept.
        const Pose& pose = PoseAt(Time::GameTime(), turnSpeed, bob);
        Transform& tr = GetTransform();
        tr.SetLocalRotation(pose.turn);
        tr.SetLocalPosition(base_ + Vec3(0, pose.lift, 0));
    }

private:
    // Every collectible of a kind turns and bobs in step: the pose is worked out once a frame
    // for each kind and shared.
    struct Pose {
        // Tells a filled slot from an empty one, whose zeroed key could otherwise match a request
        // made of zeros.
        bool known = false;
        float key[3] = {0, 0, 0};  // time, turn speed, bob
        Quat turn{1, 0, 0, 0};
        float lift = 0;
    };
    // Looks for a slot with the same time, speed and bob, and fills the next one in turn when
    // there is none. Wheels at speed 120 and diamonds at 90 need two slots a frame, so four are
    // enough. With more than four kinds the slots would push one another out: the poses would
    // still be right, but worked out again and again.
    static const Pose& PoseAt(float t, float turnSpeed, float bob) {
        static Pose kinds[4];
        static int next = 0;
        const float key[3] = {t, turnSpeed, bob};
        for (const Pose& p : kinds) {
            // Comparing bytes needs no tolerance here: within a frame, objects of one kind pass
            // the very same floats.
            if (p.known && std::memcmp(p.key, key, sizeof key) == 0) return p;
        }
        Pose& p = kinds[next];
        next = (next + 1) % 4;
        p.known = true;
        std::memcpy(p.key, key, sizeof key);
        // At time 5 and speed 90 the angle of 450 becomes 90, and with a bob of 0.12 the lift is
        // 0.12 times the sine of 15, about 0.08.
        p.turn = math::Euler(Vec3(0, std::fmod(t * turnSpeed, 360.0f), 0));
        p.lift = bob * std::sin(t * 3.0f);
        return p;
    }

    Vec3 base_{0};
};

// Takes the help line away together with the hand: both teach the same first drag. While a
// menu is up (paused, won or lost before any drag) neither shows from under its card.
class TutorialOverlay : public Behaviour {
public:
    Ref<SceneObject> hand;
    Ref<SceneObject> overlay;

protected:
    void OnFrame() override {
        // An empty reference and a hand waiting for removal both mean that the lesson is over. The
        // owner is the template's root, so the canvas with the help line goes with it.
        if (!hand || hand->IsPendingRemoval()) {
            Destroy(&Owner());
            return;
        }
        const GameMonitor* monitor = GameMonitor::Instance();
        const bool menuUp = monitor && (monitor->IsGameEnded() || monitor->IsOnPause());
        // An active state equal to menuUp is the wrong one: shown under a menu, or hidden without
        // one. Only then is it switched, so SetActive is not called every frame. Without a monitor
        // menuUp is false and the help shows.
        if (SceneObject* shown = overlay.Get(); shown && shown->ActiveSelf() == menuUp) shown->SetActive(!menuUp);
    }
};

void BuildRoadPart(SceneObject& root) {
    root.SetTag("OnRoadPart");
    SceneObject* look = Child("Look", root.GetTransform(), Vec3(0, 0.55f, 0));
    ShowShared(*look, "RoadPart/Wheel", [] {
        MeshBuilder m;
        // Tyre, rim and hub share one axis, laid along x by the quarter turn. Their widths of
        // 0.26, 0.28 and 0.3 grow inwards, so a smaller disc stands 0.01 out of the larger one on
        // both sides; faces in one plane would flicker.
        m.Cylinder(0.42f, 0.26f, Color::Hex(0x23252b), Placement(Vec3(0), Vec3(0, 0, 90)), 20);
        m.Cylinder(0.24f, 0.28f, Color::Hex(0xffd32a), Placement(Vec3(0), Vec3(0, 0, 90)), 14);
        m.Cylinder(0.08f, 0.3f, Color::Hex(0xd8dde6), Placement(Vec3(0), Vec3(0, 0, 90)), 10);
        return m;
    }, Shading::Smooth);
    look->AddComponent<Hover>()->turnSpeed = 120;
    SceneObject* glow = Child("Glow", root.GetTransform(), Vec3(0));
    ShowShared(*glow, "RoadPart/Glow", [] {
        MeshBuilder ring;
        ring.Cylinder(0.62f, 0.03f, Color::Hex(0xffe066, 0.55f), Placement(Vec3(0, 0.02f, 0)), 24);
        return ring;
    });
    // The ring's alpha of 0.55 needs a material marked transparent for the road to show through
    // it, and unlit keeps its colour the same in any light.
    glow->GetComponent<MeshRenderer>()->GetMaterial().transparent = true;
    glow->GetComponent<MeshRenderer>()->GetMaterial().unlit = true;
    root.AddComponent<BoxCollider>(Vec3(1.0f, 1.2f, 1.0f), Vec3(0, 0.6f, 0))->SetIsTrigger(true);
    SceneObject* sparkle = Child("PickupEffect", root.GetTransform(), Vec3(0, 0.6f, 0));
    ParticleEffect* effect = AddParticlePreset(*sparkle, ParticlePreset::PickupSparkle);
    // The sparkle must wait for the pick-up and not go off when the part appears. Wheel gets it by
    // pointer; as a child of the same root, the effect goes when the root goes.
    effect->Settings().playOnStart = false;
    root.AddComponent<Wheel>()->_ps = effect;
}

// Lays the stripes side by side along x, centred on 0 with the underside at y = 0, starting with
// colour a. A width of 3 in 6 stripes gives steps of 0.5 and centres from -1.25 to 1.25.
MeshBuilder Stripes(Vec3 size, Color a, Color b, int count) {
    MeshBuilder m;
    float step = size.x / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        float x = -size.x * 0.5f + step * (static_cast<float>(i) + 0.5f);
        m.Box(Vec3(step, size.y, size.z), i % 2 ? b : a, Placement(Vec3(x, size.y * 0.5f, 0)));
    }
    return m;
}

void BuildPorebrik(SceneObject& root) {
    ShowShared(root, "Obstacle/Porebrik", [] {
        MeshBuilder m = Stripes(Vec3(kPorebrikWidth, 0.38f, 0.55f), Color::Hex(0xe84118), Color::White(), 6);
        m.Box(Vec3(kPorebrikLookWidth, 0.05f, 0.6f), Color::Hex(0x7f8c8d), Placement(Vec3(0, 0.02f, 0)));
        return m;
    });
    // The collider takes the width of the striped stone, kPorebrikWidth, and not that of the grey
    // base, kPorebrikLookWidth, so the base can be changed without changing what counts as a hit.
    root.AddComponent<BoxCollider>(Vec3(kPorebrikWidth, 0.6f, 0.55f), Vec3(0, 0.3f, 0))->SetIsTrigger(true);
    root.AddComponent<ObstaclePorebrik>();
}

void BuildDevider(SceneObject& root) {
    ShowShared(root, "Obstacle/Devider", [] {
        MeshBuilder m;
        m.Wedge(Vec3(kDeviderWidth, 0.3f, 0.9f), Color::Hex(0xbdc3c7), Placement(Vec3(0, 0, -0.45f)));
        m.RoundedBox(Vec3(kDeviderWidth, 0.7f, 0.45f), 0.06f, Color::Hex(0xd2d6d9), Placement(Vec3(0, 0.35f, 0)));
        for (int i = 0; i < 4; ++i) {
            // The four bars are centred at -3/8, -1/8, 1/8 and 3/8 of the width. At 0.47 deep on a
            // block of 0.45 they stand out by 0.01 in front and behind.
            float x = -kDeviderWidth * 0.5f + kDeviderWidth * (static_cast<float>(i) + 0.5f) / 4.0f;
            m.Box(Vec3(kDeviderWidth / 8.0f, 0.18f, 0.47f), Color::Hex(0xffc312), Placement(Vec3(x, 0.5f, 0), Vec3(0, 0, 35)));
        }
        return m;
    });
    root.AddComponent<BoxCollider>(Vec3(kDeviderWidth, 0.8f, 0.9f), Vec3(0, 0.4f, 0))->SetIsTrigger(true);
    root.AddComponent<ObstacleDevider>();
}

void BuildTrafaret(SceneObject& root) {
    // The width is a constant, so the key does without it; a width that could vary would have to
    // become part of the key.
    float w = kTrafaretWidth;
    ShowShared(root, "Obstacle/Trafaret", [w] {
        MeshBuilder m;
        for (int side = -1; side <= 1; side += 2) {
            m.Cylinder(0.05f, 1.3f, Color::Hex(0x95a5a6), Placement(Vec3(side * (w * 0.5f - 0.1f), 0.65f, 0)), 8);
        }
        m.RoundedBox(Vec3(w, 0.7f, 0.08f), 0.08f, Color::Hex(0x0652dd), Placement(Vec3(0, 0.95f, 0)));
        // Board, white field and red bar are 0.08, 0.09 and 0.1 thick about the same middle, so
        // the later one shows in front of the earlier on both faces.
        m.RoundedBox(Vec3(w - 0.12f, 0.58f, 0.09f), 0.06f, Color::White(), Placement(Vec3(0, 0.95f, 0)));
        // A no-entry bar in the middle of the board.
        m.Box(Vec3(w * 0.55f, 0.16f, 0.1f), Color::Hex(0xe84118), Placement(Vec3(0, 0.95f, 0)));
        return m;
    });
    root.AddComponent<BoxCollider>(Vec3(w, 1.3f, 0.3f), Vec3(0, 0.65f, 0))->SetIsTrigger(true);
    root.AddComponent<ObstacleTrafaret>();
}

void BuildCylinder(SceneObject& root) {
    ShowShared(root, "Obstacle/Cylinder", [] {
        MeshBuilder m;
        m.Cylinder(0.34f, 0.9f, Color::Hex(0xff7f11), Placement(Vec3(0, 0.45f, 0)), 16);
        m.Cylinder(0.345f, 0.14f, Color::White(), Placement(Vec3(0, 0.32f, 0)), 16);
        m.Cylinder(0.345f, 0.14f, Color::White(), Placement(Vec3(0, 0.62f, 0)), 16);
        m.Cylinder(kCylinderLookRadius, 0.06f, Color::Hex(0x2d3436), Placement(Vec3(0, 0.03f, 0)), 16);
        return m;
    }, Shading::Smooth);
    // The capsule has the body's radius of 0.34; the dark foot, as wide as kCylinderLookRadius, is
    // only for show and does not count for hits.
    root.AddComponent<CapsuleCollider>(0.34f, 1.0f, Axis::Y, Vec3(0, 0.5f, 0))->SetIsTrigger(true);
    root.AddComponent<ObstacleCylinder>();
}

void BuildDiamond(SceneObject& root) {
    SceneObject* look = Child("Gem", root.GetTransform(), Vec3(0, 0.6f, 0));
    ShowShared(*look, "Diamond", [] {
        MeshBuilder m;
        // Four segments and two rings make an octahedron: a cut gem at phone size.
        m.Sphere(0.3f, Color::Hex(0x48dbfb), Placement(Vec3(0), Vec3(0), Vec3(1, 1.35f, 1)), 4, 2);
        return m;
    });
    look->AddComponent<Hover>();
    root.AddComponent<BoxCollider>(Vec3(0.8f, 1.0f, 0.8f), Vec3(0, 0.6f, 0))->SetIsTrigger(true);
    // The effect is looked up by name, so it must be registered by the time this runs;
    // RegisterTrackTemplates enters it before the other templates.
    root.AddComponent<Diamond>()->_vfx = Templates::Find(kDiamondVfx);
}

void BuildFogBlock(SceneObject& root) {
    ShowShared(root, "FogBlock", [] {
        MeshBuilder m;
        m.RoundedBox(Vec3(1, 1, 1), 0.2f, Color::Hex(0xffffff, 0.85f), {}, 1);
        return m;
    });
    auto* r = root.GetComponent<MeshRenderer>();
    // The block's alpha of 0.85 takes effect only with a material marked transparent.
    r->GetMaterial().transparent = true;
    root.AddComponent<CubeForFog>();
}

void BuildTutorialHand(SceneObject& root) {
    // A canvas of its own over the road, holding the hand and a line of help.
    RectTransform* canvasRect = RectTransform::Create("HandCanvas", &root.GetTransform());
    Canvas* canvas = canvasRect->Owner().AddComponent<Canvas>();
    canvas->SetSortOrder(5);
    RectTransform* safe = &canvas->SafeArea();
    RectTransform* holder = RectTransform::Create("HandHolder", safe);
    // Both anchors are the same point, 30 percent up the safe area, so the holder keeps its fixed
    // size there on any screen. The hand rests 260 to the right of it.
    holder->SetAnchors({0.5f, 0.3f}, {0.5f, 0.3f});
    holder->SetSizeDelta({10, 10});
    RectTransform* hand = RectTransform::Create("Hand", holder);
    hand->SetSizeDelta({190, 230});
    hand->SetAnchoredPosition({260, 0});
    auto* image = hand->Owner().AddComponent<Image>();
    image->SetShape(ImageShape::Hand);
    image->SetColor(Color::White());
    image->SetOutline(Color::Hex(0x2d3436), 6);
    // Touches pass through the picture; otherwise the very drag it teaches could be caught by the
    // hand. The pill behind the text is set the same way.
    image->SetRaycastTarget(false);
    hand->Owner().AddComponent<UiHandTeacher>();
    // On a dark pill: white letters alone vanish over the white lane marks.
    RectTransform* hint = RectTransform::Create("Hint", safe);
    hint->SetAnchors({0.5f, 0.2f}, {0.5f, 0.2f});
    hint->SetSizeDelta({620, 120});
    auto* backing = hint->Owner().AddComponent<Image>();
    backing->SetColor(Color::Hex(0x1e272e, 0.72f));
    // Half of the height of 120, which makes the ends fully round.
    backing->SetCornerRadius(60);
    backing->SetOutline(Color::White(), 5);
    backing->SetRaycastTarget(false);
    RectTransform* hintText = RectTransform::Create("HintText", hint);
    hintText->Stretch();
    auto* label = hintText->Owner().AddComponent<TextLabel>();
    label->SetText("<b>DRAG TO STEER</b>");
    label->SetFontSize(64);
    label->SetColor(Color::White());
    label->SetShrinksToFit(true);
    auto* overlay = root.AddComponent<TutorialOverlay>();
    // The two references have different jobs: the loss of the hand ends the lesson, while the
    // canvas is what a menu hides. It has to be the canvas and not the root, since hiding the root
    // would also hide the object that must bring the help back.
    overlay->hand = &hand->Owner();
    overlay->overlay = &canvasRect->Owner();
}

}  // namespace

namespace {
void BuildFinish(SceneObject& root) {
    root.SetTag("Finish");
    Transform& r = root.GetTransform();
    // The banner across the top stands above the line from the camera, which stays low and far
    // back, to the passengers on the pedestal: the finish sequence is seen under it.
    constexpr float kGateHeight = 4.8f;
    MeshBuilder gate;
    for (int side = -1; side <= 1; side += 2) {
        gate.RoundedBox(Vec3(0.4f, kGateHeight, 0.4f), 0.08f, Color::Hex(0xf5f6fa),
                        Placement(Vec3(3.0f * side, kGateHeight * 0.5f, 0)));
        gate.Cylinder(0.3f, 0.2f, Color::Hex(0xe84118), Placement(Vec3(3.0f * side, kGateHeight + 0.1f, 0)), 12);
    }
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 12; ++i) {
            Color c = (i + row) % 2 ? Color::Hex(0x1e272e) : Color::White();
            // Twelve tiles of 0.5, centred from -2.75 to 2.75, fill the 6 units between the
            // middles of the posts. The two rows take up the heights from 4.2 to 4.8, so the view
            // below is clear up to 4.2.
            gate.Box(Vec3(0.5f, 0.3f, 0.12f), c,
                     Placement(Vec3(-2.75f + 0.5f * static_cast<float>(i), kGateHeight - 0.45f + 0.3f * static_cast<float>(row), 0)));
            // The same chequers go on along the ground, from z = 0 to 1. They lie between 0.005
            // and 0.025 high, just clear of the ground plane.
            gate.Box(Vec3(0.5f, 0.02f, 0.5f), c, Placement(Vec3(-2.75f + 0.5f * static_cast<float>(i), 0.015f, 0.25f + 0.5f * static_cast<float>(row))));
        }
    }
    Show(root, gate, "FinishGate");
    // The width of 5.6 is the gap between the inner faces of the posts, at 2.8 on either side. In
    // depth the trigger covers z from 0 to 0.6, so it begins at the line itself.
    root.AddComponent<BoxCollider>(Vec3(5.6f, 3.0f, 0.6f), Vec3(0, 1.5f, 0.3f))->SetIsTrigger(true);

    SceneObject* platform = Child("Platform", r, Vec3(0, 0, 9));
    MeshBuilder disc;
    disc.Cylinder(2.4f, 0.22f, Color::Hex(0xffc312), Placement(Vec3(0, 0.11f, 0)), 32);
    // Both discs rest on the ground, and the inner one is 0.02 taller, so it shows as a lighter
    // top within a darker rim.
    disc.Cylinder(2.0f, 0.24f, Color::Hex(0xffdd59), Placement(Vec3(0, 0.12f, 0)), 32);
    Show(*platform, disc, "Platform", Shading::Smooth);
    for (int side = -1; side <= 1; side += 2) {
        SceneObject* burst = Child(side < 0 ? "BurstL" : "BurstR", platform->GetTransform(), Vec3(2.2f * side, 0.3f, 0));
        // side mirrors the pair: the left burst is turned by +20 about z and the right one by -20.
        burst->GetTransform().SetLocalEulerAngles(Vec3(-70, 0, -20.0f * side));
        AddParticlePreset(*burst, ParticlePreset::FinishBurst)->Settings().playOnStart = false;
    }

    SceneObject* pedestal = Child("Pedestal", r, Vec3(0, 0, 14));
    MeshBuilder podium;
    podium.RoundedBox(Vec3(5.0f, 0.6f, 1.8f), 0.1f, Color::Hex(0x8c7ae6), Placement(Vec3(0, 0.3f, 0.5f)));
    podium.RoundedBox(Vec3(4.8f, 0.06f, 1.6f), 0.03f, Color::Hex(0xb8aef5), Placement(Vec3(0, 0.62f, 0.5f)));
    Show(*pedestal, podium, "Pedestal");
    // The corner from which the passengers are set out, on top of the podium: they stand
    // in the 4 by 1 area from here towards +x and +z.
    SceneObject* corner = Child("PedestalCorner", pedestal->GetTransform(), Vec3(-2.0f, 0.64f, 0));

    SceneObject* canvasObject = SceneObject::CreateWithTransform("DiamondsCanvas", std::make_unique<RectTransform>(), &r);
    canvasObject->AddComponent<Canvas>()->SetSortOrder(4);
    RectTransform* badge = RectTransform::Create("Badge", &canvasObject->GetTransform());
    // Anchor and pivot are both at the top centre, so -260 below is the distance between the
    // canvas's top edge and the badge's, whatever the screen's height.
    badge->SetAnchors({0.5f, 1}, {0.5f, 1});
    badge->SetPivot({0.5f, 1});
    badge->SetAnchoredPosition({0, -260});
    badge->SetSizeDelta({420, 130});
    auto* back = badge->Owner().AddComponent<Image>();
    back->SetColor(Color::Hex(0x1e272e, 0.75f));
    back->SetCornerRadius(65);
    back->SetRaycastTarget(false);
    RectTransform* icon = RectTransform::Create("Icon", badge);
    icon->SetAnchors({0, 0.5f}, {0, 0.5f});
    icon->SetAnchoredPosition({80, 0});
    icon->SetSizeDelta({90, 90});
    auto* gem = icon->Owner().AddComponent<Image>();
    gem->SetShape(ImageShape::Diamond);
    gem->SetColor(Color::Hex(0x48dbfb));
    gem->SetRaycastTarget(false);
    RectTransform* count = RectTransform::Create("Count", badge);
    // The text area is stretched over the whole badge and then shifted right by 50 to make room
    // for the gem on the left.
    count->SetAnchors({0, 0}, {1, 1});
    count->SetSizeDelta({0, 0});
    count->SetAnchoredPosition({50, 0});
    auto* label = count->Owner().AddComponent<TextLabel>();
    label->SetFontSize(84);
    label->SetBold(true);
    label->SetColor(Color::White());

    // Added last, because its fields point at pieces built above. They all hang under this root,
    // so the pointers last as long as the finish does. It gets the corner and not the pedestal,
    // since places are counted from there.
    auto* finish = root.AddComponent<Finish>();
    finish->_ploshadkaTranform = &platform->GetTransform();
    finish->_pedestalParentTr = &corner->GetTransform();
    finish->_diamondsCount = label;
    finish->_diamondsCanvas = canvasObject;
    finish->_characterPrefab = character_templates::Dancers();
}
}  // namespace

// Enters the builders under the names used to look them up, so it must run before anything asks
// for one of these templates.
void RegisterTrackTemplates() {
    Templates::Register(kDiamondVfx, [](SceneObject& root) {
        // The settings are held by reference, so the changes reach the effect itself. Unlike the
        // wheel's sparkle and the finish bursts, this effect is a template of its own and plays as
        // soon as it is made.
        ParticleSettings& settings = AddParticlePreset(root, ParticlePreset::DiamondCollect)->Settings();
        settings.playOnStart = true;
        // Nothing else removes it: the collector would fill up over a long level.
        settings.removeWhenDone = true;
    });
    Templates::Register(kRoadPart, BuildRoadPart);
    Templates::Register(kPorebrik, BuildPorebrik);
    Templates::Register(kDevider, BuildDevider);
    Templates::Register(kTrafaret, BuildTrafaret);
    Templates::Register(kCylinder, BuildCylinder);
    Templates::Register(kDiamond, BuildDiamond);
    Templates::Register(kFogBlock, BuildFogBlock);
    Templates::Register(kTutorialHand, BuildTutorialHand);
    Templates::Register(kFinish, BuildFinish);
}
