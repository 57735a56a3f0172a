#include "content/car_templates.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "assembly/CarPart.h"
#include "assembly/CharacterSpawner.h"
#include "assembly/NextCarCompositor.h"
#include "assembly/NextCarMovement.h"
#include "assembly/PartPickuper.h"
#include "assembly/Ragdoll.h"
#include "car/CarMovement.h"
#include "car/CarRotation.h"
#include "car/CarUiController.h"
#include "car/WheelTrail.h"
#include "content/character_templates.h"
#include "content/drive_animation_brake.h"
#include "content/sound_cues.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/mesh_builder.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/trails.h"
#include "shop/Garage.h"

namespace {
using namespace car_templates;

const Color kTyre = Color::Hex(0x23252b);
const Color kRim = Color::Hex(0xd8dde6);
const Color kChassis = Color::Hex(0x3a3f4b);
const Color kSeat = Color::Hex(0x2f3542);
const Color kSeatTop = Color::Hex(0x57606f);
const Color kGlass = Color::Hex(0xbfe9ff);
const Color kHeadlight = Color::Hex(0xfff3b0);
const Color kTaillight = Color::Hex(0xff3b3b);

SceneObject* Child(const std::string& name, Transform& parent, Vec3 at) {
    SceneObject* o = SceneObject::Create(name, &parent);
    o->GetTransform().SetLocalPosition(at);
    return o;
}

// Every car of a kind shows the same shapes: one mesh each for the whole run, so the renderer
// draws the parts of all the cars in a chain together. What differs between cars (a wagon's
// paint) is the renderer's colour, multiplied into the mesh's own.
void Show(SceneObject& o, const std::string& key, const std::function<MeshBuilder()>& shape,
          Color paint = Color::White()) {
    o.AddComponent<MeshHolder>(MeshBuilder::Shared(key, shape));
    o.AddComponent<MeshRenderer>(paint);
}

// A part of a car that drives starts switched off; the compositor switches it on when a pickup
// reaches it. A garage's show car has every part on and nothing to switch.
bool gShowCar = false;

SceneObject* Part(const std::string& name, Transform& parent, Vec3 at, const std::string& key,
                  const std::function<MeshBuilder()>& shape, Color paint = Color::White()) {
    SceneObject* part = Child(name, parent, at);
    Show(*part, key, shape, paint);
    if (gShowCar) return part;
    part->AddComponent<CarPart>();
    part->SetActive(false);
    return part;
}

MeshBuilder WheelShape(float radius, float width, Color tyre = kTyre, Color rim = kRim,
                       WheelStyle style = WheelStyle::Classic) {
    MeshBuilder m;
    const Placement sideways(Vec3(0), Vec3(0, 0, 90));
    switch (style) {
    case WheelStyle::Classic:
        m.Cylinder(radius, width, tyre, sideways, 18);
        m.Cylinder(radius * 0.55f, width * 1.06f, rim, sideways, 12);
        m.Box(Vec3(width * 1.1f, radius * 0.9f, radius * 0.16f), Color::Hex(0x9aa3b0), Placement(Vec3(0)));
        break;
    case WheelStyle::Sport:
        // A low tyre round a big rim with five thin spokes.
        m.Cylinder(radius, width * 0.85f, tyre, sideways, 20);
        m.Cylinder(radius * 0.74f, width * 0.9f, rim, sideways, 16);
        m.Cylinder(radius * 0.62f, width * 0.95f, Color::Hex(0x2b2d42), sideways, 16);
        for (int spoke = 0; spoke < 5; ++spoke) {
            m.Box(Vec3(width, radius * 1.2f, radius * 0.1f), rim, Placement(Vec3(0), Vec3(spoke * 36.0f, 0, 0)));
        }
        m.Cylinder(radius * 0.16f, width * 1.02f, rim, sideways, 10);
        break;
    case WheelStyle::Chunky:
        // A fat off-road tyre with tread blocks round it and a small painted hub.
        m.Cylinder(radius * 0.92f, width * 1.25f, tyre, sideways, 16);
        for (int block = 0; block < 12; ++block) {
            const Vec3 turn(block * 30.0f, 0, 0);
            m.Box(Vec3(width * 1.3f, radius * 0.2f, radius * 0.24f), tyre,
                  Placement(math::Euler(turn.x, turn.y, turn.z) * Vec3(0, radius * 0.9f, 0), turn));
        }
        m.Cylinder(radius * 0.45f, width * 1.32f, rim, sideways, 10);
        m.Cylinder(radius * 0.15f, width * 1.4f, Color::Hex(0x2b2d42), sideways, 8);
        break;
    }
    return m;
}

// An axle part: the axle bar is the part's own look; each wheel hangs on a hub that does not
// spin (the wheel-mark segments ride on the hubs), with the spinning wheel under it.
SceneObject* Axle(const std::string& name, Transform& parent, Vec3 at, float halfTrack, const std::string& car,
                  const std::string& wheelPrefix, Transform** hubs, const std::string& wheelKey,
                  const std::function<MeshBuilder()>& wheelShape) {
    SceneObject* axle = Part(name, parent, at, car + "/AxleBar", [halfTrack] {
        MeshBuilder bar;
        bar.Cylinder(0.05f, halfTrack * 2.0f, Color::Hex(0x50555f), Placement(Vec3(0), Vec3(0, 0, 90)), 8);
        return bar;
    });
    for (int side = 0; side < 2; ++side) {
        float x = side == 0 ? -halfTrack : halfTrack;
        SceneObject* hub = Child(side == 0 ? "HubL" : "HubR", axle->GetTransform(), Vec3(x, 0, 0));
        SceneObject* wheel = Child(wheelPrefix + (side == 0 ? "L" : "R"), hub->GetTransform(), Vec3(0));
        Show(*wheel, wheelKey, wheelShape);
        if (hubs) hubs[side] = &hub->GetTransform();
    }
    return axle;
}

// The driver's wheel, in the seat's space: in front of the driver's chest, its rim tilted back
// towards the driver and clear of the windscreen, its column running forward and down into
// the dashboard under the bonnet.
MeshBuilder SteeringWheelShape() {
    const Color black = Color::Hex(0x1e1e1e);
    // The column's axis points up and back at the driver: 40 degrees from upright.
    const Vec3 tilt(-40, 0, 0);
    const Vec3 centre(0, 0.1f, 0.14f);
    const Vec3 axis(0, std::cos(40.0f * math::kDeg2Rad), -std::sin(40.0f * math::kDeg2Rad));
    MeshBuilder m;
    m.Cylinder(0.12f, 0.03f, black, Placement(centre, tilt), 14);
    m.Cylinder(0.05f, 0.035f, Color::Hex(0x57606f), Placement(centre, tilt), 10);
    m.Cylinder(0.025f, 0.2f, black, Placement(centre - axis * 0.1f, tilt), 6);
    return m;
}

// A seat part whose origin is where a seated person's hips go (the spawner's local offset puts
// them on the cushion), so passengers sit in it, not above or in front of it.
SceneObject* Seat(const std::string& name, Transform& parent, Vec3 at, bool isDriver) {
    SceneObject* seat = Part(name, parent, at, "Car/Seat", [] {
        MeshBuilder m;
        Vec3 cushion(-0.017f, -0.24f, -0.1f);
        // One step of rounding: a chain seats dozens of these, mostly hidden under their people.
        m.RoundedBox(Vec3(0.46f, 0.1f, 0.44f), 0.04f, kSeat, Placement(cushion), 1);
        m.RoundedBox(Vec3(0.44f, 0.04f, 0.4f), 0.02f, kSeatTop, Placement(cushion + Vec3(0, 0.06f, 0.01f)), 1);
        m.RoundedBox(Vec3(0.46f, 0.5f, 0.1f), 0.05f, kSeat, Placement(cushion + Vec3(0, 0.25f, -0.24f)), 1);
        return m;
    });
    if (isDriver) Show(*Child("SteeringWheel", seat->GetTransform(), Vec3(0)), "MainCar/SteeringWheel", SteeringWheelShape);
    if (gShowCar) return seat;
    auto* spawner = seat->AddComponent<CharacterSpawner>();
    spawner->_ragdollPrefab = Templates::Find(kRagdoll);
    spawner->_characters = character_templates::Passengers();
    spawner->_isDriver = isDriver;
    return seat;
}

MeshBuilder Panel(Vec3 size, Color body, Color accent, Vec3 at) {
    MeshBuilder m;
    m.RoundedBox(size, 0.1f, body, Placement(at));
    m.Box(Vec3(size.x * 0.18f, size.y * 0.04f + 0.005f, size.z * 1.01f), accent,
          Placement(at + Vec3(0, size.y * 0.5f, 0)));
    return m;
}

Color RandomWagonColor() {
    static const Color colors[] = {Color::Hex(0xffc93c), Color::Hex(0x3ec1ff), Color::Hex(0x6ee06e),
                                   Color::Hex(0xff8fd1), Color::Hex(0xa98bff), Color::Hex(0xff9f43)};
    return colors[Random::Range(0, static_cast<int>(sizeof(colors) / sizeof(colors[0])))];
}

// The main car's body and its parts in their switch-on order, wearing `look`: the paint on the
// panels, the wheel set on the axles. Mesh keys carry the items, so each look is its own mesh.
std::vector<SceneObject*> BuildMainCarBody(SceneObject& root, const CarLook& look, Transform** rearHubs) {
    Transform& r = root.GetTransform();
    // The car's scripts work in world +z while the model faces its local -z: the body turns
    // the model round once, so every part below is laid out facing +z.
    SceneObject* body = Child("Body", r, Vec3(0));
    body->GetTransform().SetLocalEulerAngles(Vec3(0, 180, 0));
    Transform& b = body->GetTransform();

    Show(*body, "MainCar/Chassis", [] {
        MeshBuilder chassis;
        chassis.RoundedBox(Vec3(1.22f, 0.16f, 2.3f), 0.06f, kChassis, Placement(Vec3(0, 0.36f, 0)));
        for (float z : {1.18f, -1.18f}) {
            chassis.RoundedBox(Vec3(1.3f, 0.14f, 0.16f), 0.05f, Color::Hex(0x9aa3b0), Placement(Vec3(0, 0.38f, z)));
        }
        return chassis;
    });

    const Color paint = look.paint.body;
    const Color stripe = look.paint.stripe;
    const std::string painted = "/" + look.paint.id;
    std::vector<SceneObject*> parts;
    parts.push_back(Part("Hood", b, Vec3(0), "MainCar/Hood" + painted, [paint, stripe] {
        MeshBuilder hood = Panel(Vec3(1.34f, 0.34f, 0.78f), paint, stripe, Vec3(0, 0.6f, 0.76f));
        hood.Box(Vec3(0.26f, 0.12f, 0.04f), kHeadlight, Placement(Vec3(-0.42f, 0.62f, 1.16f)));
        hood.Box(Vec3(0.26f, 0.12f, 0.04f), kHeadlight, Placement(Vec3(0.42f, 0.62f, 1.16f)));
        hood.Box(Vec3(0.4f, 0.1f, 0.03f), Color::Hex(0x2b2b2b), Placement(Vec3(0, 0.58f, 1.16f)));
        // A thin windscreen raked back over the cockpit from the bonnet's rear edge, framed along
        // its top: from the side a slanted line, not a sail.
        const float rake = 35.0f;
        const Vec3 up(0, std::cos(rake * math::kDeg2Rad), -std::sin(rake * math::kDeg2Rad));
        const Vec3 foot(0, 0.77f, 0.47f);
        hood.Box(Vec3(1.16f, 0.3f, 0.025f), kGlass, Placement(foot + up * 0.15f, Vec3(-rake, 0, 0)));
        hood.Box(Vec3(1.2f, 0.035f, 0.04f), Color::Hex(0x2f3542), Placement(foot + up * 0.3f, Vec3(-rake, 0, 0)));
        return hood;
    }));
    parts.push_back(Part("Trunk", b, Vec3(0), "MainCar/Trunk" + painted, [paint, stripe] {
        MeshBuilder trunk = Panel(Vec3(1.34f, 0.34f, 0.6f), paint, stripe, Vec3(0, 0.6f, -0.86f));
        trunk.Box(Vec3(0.24f, 0.1f, 0.04f), kTaillight, Placement(Vec3(-0.44f, 0.64f, -1.17f)));
        trunk.Box(Vec3(0.24f, 0.1f, 0.04f), kTaillight, Placement(Vec3(0.44f, 0.64f, -1.17f)));
        return trunk;
    }));
    parts.push_back(Part("Doors", b, Vec3(0), "MainCar/Doors" + painted, [paint] {
        MeshBuilder doors;
        for (int side = -1; side <= 1; side += 2) {
            doors.RoundedBox(Vec3(0.08f, 0.3f, 0.96f), 0.04f, paint, Placement(Vec3(0.63f * side, 0.58f, -0.1f)));
            doors.Box(Vec3(0.09f, 0.04f, 0.2f), Color::Hex(0xdfe4ea), Placement(Vec3(0.64f * side, 0.66f, 0.1f)));
        }
        return doors;
    }));
    const GarageItem wheels = look.wheels;
    auto wheelShape = [wheels] { return WheelShape(0.3f, 0.24f, wheels.tyre, wheels.rim, wheels.style); };
    const std::string wheelKey = "MainCar/Wheel/" + wheels.id;
    parts.push_back(Axle("FrontAxle", b, Vec3(0, 0.32f, 0.74f), 0.68f, "MainCar", "WheelF", nullptr, wheelKey, wheelShape));
    parts.push_back(Axle("RearAxle", b, Vec3(0, 0.32f, -0.74f), 0.68f, "MainCar", "WheelR", rearHubs, wheelKey, wheelShape));
    parts.push_back(Seat("SeatDriver", b, Vec3(-0.3f, 0.74f, 0.12f), true));
    parts.push_back(Seat("SeatFront", b, Vec3(0.3f, 0.74f, 0.12f), false));
    parts.push_back(Seat("SeatBackLeft", b, Vec3(-0.3f, 0.74f, -0.5f), false));
    parts.push_back(Seat("SeatBackRight", b, Vec3(0.3f, 0.74f, -0.5f), false));
    return parts;
}

void BuildMainCar(SceneObject& root) {
    Transform* rearHubs[2] = {nullptr, nullptr};
    std::vector<SceneObject*> parts = BuildMainCarBody(root, Garage::ChosenLook(), rearHubs);

    // Marks start on the road under each rear wheel.
    Transform* firstSegments[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
        SceneObject* segment = Child("Trail", *rearHubs[side], Vec3(0, -0.29f, 0));
        segment->AddComponent<Trail>()->time = 0.9f;
        firstSegments[side] = &segment->GetTransform();
    }
    auto* trail = root.AddComponent<WheelTrail>();
    trail->_wheelTrailPrefab = Templates::Find(kWheelTrail);
    trail->_wheelBackLTransform = rearHubs[0];
    trail->_wheelBackRTransform = rearHubs[1];
    trail->_trailWheelBackLTransform = firstSegments[0];
    trail->_trailWheelBackRTransform = firstSegments[1];

    RigidBodySettings kinematic;
    kinematic.isKinematic = true;
    kinematic.useGravity = true;
    kinematic.constraints = RigidBodyConstraints::FreezeAll;
    root.AddComponent<RigidBody>(kinematic);
    root.AddComponent<BoxCollider>(Vec3(1.3f, 0.9f, 2.3f), Vec3(0, 0.55f, 0))->SetIsTrigger(true);
    root.AddComponent<CarMovement>();
    root.AddComponent<CarRotation>();
    root.AddComponent<CarUiController>();
    auto* decompositor = root.AddComponent<CarDecompositor>();
    auto* compositor = root.AddComponent<CarCompositor>();
    compositor->_nextCarPrefab = Templates::Find(kNextCar);
    compositor->_vfxPartDestroyPrefab = Templates::Find(kPartDestroyVfx);
    compositor->_isMainCar = true;
    compositor->_decompositor = decompositor;
    for (SceneObject* p : parts) compositor->_carParts.emplace_back(p);
    root.AddComponent<PartPickuper>()->_compositor = compositor;
    root.AddComponent<sound_cues::ChainSounds>();
    SetupCarAnimator(*root.AddComponent<Animator>());
    root.AddComponent<DriveAnimationBrake>();
    auto* shadow = root.AddComponent<BlobShadow>();
    shadow->radius = 0.85f;
    shadow->stretch = 1.7f;
}

void BuildNextCar(SceneObject& root) {
    Transform& r = root.GetTransform();
    SceneObject* body = Child("Body", r, Vec3(0));
    Transform& b = body->GetTransform();
    Show(*body, "NextCar/Frame", [] {
        MeshBuilder frame;
        frame.RoundedBox(Vec3(1.1f, 0.14f, 1.7f), 0.05f, kChassis, Placement(Vec3(0, 0.36f, 0)), 1);
        frame.Box(Vec3(0.08f, 0.08f, 0.7f), Color::Hex(0x50555f), Placement(Vec3(0, 0.36f, 1.15f)));
        return frame;
    });

    // The tub is white in its mesh and takes this car's paint from its renderer; the rim along
    // its front stays white, a mesh of its own that comes and goes with the tub.
    const Color paint = RandomWagonColor();
    std::vector<SceneObject*> parts;
    SceneObject* wagon = Part("Wagon", b, Vec3(0), "NextCar/Tub", [] {
        MeshBuilder tub;
        tub.RoundedBox(Vec3(1.2f, 0.1f, 1.6f), 0.04f, Color::White(), Placement(Vec3(0, 0.47f, 0)), 1);
        for (int side = -1; side <= 1; side += 2) {
            tub.RoundedBox(Vec3(0.08f, 0.34f, 1.6f), 0.04f, Color::White(), Placement(Vec3(0.58f * side, 0.66f, 0)), 1);
            tub.RoundedBox(Vec3(1.2f, 0.34f, 0.08f), 0.04f, Color::White(), Placement(Vec3(0, 0.66f, 0.78f * side)), 1);
        }
        return tub;
    }, paint);
    Show(*Child("Rim", wagon->GetTransform(), Vec3(0)), "NextCar/TubRim", [] {
        MeshBuilder rim;
        rim.Box(Vec3(1.22f, 0.05f, 0.09f), Color::White(), Placement(Vec3(0, 0.84f, 0.78f)));
        return rim;
    });
    parts.push_back(wagon);
    auto wagonWheel = [] { return WheelShape(0.28f, 0.24f); };
    parts.push_back(Axle("Axles", b, Vec3(0, 0.3f, 0.5f), 0.6f, "NextCar", "WheelF", nullptr, "NextCar/Wheel", wagonWheel));
    parts.push_back(Seat("SeatFront", b, Vec3(0, 0.76f, 0.3f), false));
    parts.push_back(Seat("SeatBack", b, Vec3(0, 0.76f, -0.38f), false));
    // The rear wheels come with the front ones: one part, both axles.
    {
        SceneObject* axles = parts[1];
        SceneObject* rear = Child("RearWheels", axles->GetTransform(), Vec3(0, 0, -1.0f));
        for (int side = -1; side <= 1; side += 2) {
            SceneObject* wheel = Child(side < 0 ? "WheelRL" : "WheelRR", rear->GetTransform(), Vec3(0.6f * side, 0, 0));
            Show(*wheel, "NextCar/Wheel", wagonWheel);
        }
    }

    auto* burst = Child("RemovalBurst", r, Vec3(0, 0.6f, 0));
    auto* effect = AddParticlePreset(*burst, ParticlePreset::CarRemovalBurst);
    effect->Settings().playOnStart = false;

    RigidBodySettings kinematic;
    kinematic.isKinematic = true;
    kinematic.constraints = RigidBodyConstraints::FreezeAll;
    root.AddComponent<RigidBody>(kinematic);
    root.AddComponent<BoxCollider>(Vec3(1.2f, 0.8f, 1.7f), Vec3(0, 0.55f, 0))->SetIsTrigger(true);
    auto* compositor = root.AddComponent<NextCarCompositor>();
    compositor->_vfxMainOnDestroy = effect;
    compositor->_vfxPartDestroyPrefab = Templates::Find(kPartDestroyVfx);
    for (SceneObject* p : parts) compositor->_carParts.emplace_back(p);
    root.AddComponent<NextCarMovement>();
    SetupCarAnimator(*root.AddComponent<Animator>());
    root.AddComponent<DriveAnimationBrake>();
    auto* shadow = root.AddComponent<BlobShadow>();
    shadow->radius = 0.75f;
    shadow->stretch = 1.5f;
}

void BuildRagdoll(SceneObject& root) {
    root.AddComponent<Ragdoll>();
    RagdollSettings settings;
    settings.height = 1.0f;
    settings.totalMass = 8.0f;
    RagdollLimbs limbs = RagdollBuilder::Build(root, settings);
    const Color shirt = Color::Hex(0xff6b3d);
    auto dress = [](SceneObject* limb, const std::string& key, const std::function<MeshBuilder()>& shape) {
        if (limb) Show(*limb, key, shape);
    };
    auto torso = [shirt] { return MeshBuilder().RoundedBox(Vec3(0.3f, 0.38f, 0.2f), 0.07f, shirt); };
    auto head = [] { return MeshBuilder().Sphere(0.14f, Color::Hex(0xf2c8a0)); };
    auto arm = [shirt] { return MeshBuilder().Capsule(0.05f, 0.34f, shirt); };
    auto leg = [] { return MeshBuilder().Capsule(0.07f, 0.45f, Color::Hex(0x2f4a7a)); };
    dress(limbs.torso, "Ragdoll/Torso", torso);
    dress(limbs.head, "Ragdoll/Head", head);
    dress(limbs.leftArm, "Ragdoll/Arm", arm);
    dress(limbs.rightArm, "Ragdoll/Arm", arm);
    dress(limbs.leftLeg, "Ragdoll/Leg", leg);
    dress(limbs.rightLeg, "Ragdoll/Leg", leg);
}

}  // namespace

void BuildShowCar(SceneObject& root, const CarLook& look) {
    gShowCar = true;
    BuildMainCarBody(root, look, nullptr);
    gShowCar = false;
    auto* shadow = root.AddComponent<BlobShadow>();
    shadow->radius = 0.85f;
    shadow->stretch = 1.7f;
}

void RegisterCarTemplates() {
    Templates::Register(kPartDestroyVfx, [](SceneObject& root) {
        AddParticlePreset(root, ParticlePreset::KnockOffPuff)->Settings().playOnStart = true;
    });
    Templates::Register(kCarRemovalVfx, [](SceneObject& root) {
        AddParticlePreset(root, ParticlePreset::CarRemovalBurst)->Settings().playOnStart = true;
    });
    Templates::Register(kWheelTrail, [](SceneObject& root) { root.AddComponent<Trail>()->time = 0.9f; });
    Templates::Register(kRagdoll, BuildRagdoll);
    Templates::Register(kNextCar, BuildNextCar);
    Templates::Register(kMainCar, BuildMainCar);
}
