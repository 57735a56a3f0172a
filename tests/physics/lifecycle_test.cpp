/*
 * Checks that the physics world keeps up with the scene when objects are moved, reparented,
 * switched off, rescaled, destroyed, or gain and lose bodies. The tests start an Engine first,
 * since MakeBox and SceneObject::Create are not handed one, then build a small scene and run whole
 * physics steps around a change. Results are read back through raycasts, transforms and the
 * ContactLog that MakeBox puts on its objects. Steps run before a change let the world take the
 * objects in, so that the update is tested and not the first setup.
 */
#include <gtest/gtest.h>

#include "engine/physics/world.h"
#include "physics/physics_support.h"

using namespace physics_test;

namespace {

// Two steps, the change, twenty more steps, then a ray down through the box's x. The cart gains
// 0.05 per step, so 1.0 over those twenty, which is twice the box's width: if the box is carried
// along but its collider stays behind, the ray misses it.
TEST(PhysicsLifecycle, AColliderFollowsTheBodyItIsAttachedToAsTheHierarchyChanges) {
    struct Case {
        const char* name;
        std::function<void(SceneObject* box, SceneObject* cart)> change;
        bool movesWithCart;
        bool falls;
    };
    const Case cases[] = {
        {"stays static", [](SceneObject*, SceneObject*) {}, false, false},
        {"parented under a kinematic body",
         [](SceneObject* box, SceneObject* cart) { box->GetTransform().SetParent(&cart->GetTransform()); }, true, false},
        {"given a body of its own", [](SceneObject* box, SceneObject*) { box->AddComponent<RigidBody>(); }, false, true},
        // Its own body now, but its transform still hangs under the cart: the cart carries it along.
        {"under the cart, then given its own body",
         [](SceneObject* box, SceneObject* cart) {
             // Parent first, body second, with no step between, so the world meets both changes at
             // once.
             box->GetTransform().SetParent(&cart->GetTransform());
             box->AddComponent<RigidBody>();
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        SceneObject* cart = MakeBox({"Cart", {0, 5, 0}, Vec3(0.5f), Kind::Kinematic});
        cart->AddComponent<StepMover>()->place = [](long long step) { return Vec3(0.05f * float(step), 5, 0); };
        SceneObject* box = MakeBox({"Box", {0, 6, 0}, Vec3(0.5f), Kind::Static, true});
        Steps(engine, 2);
        c.change(box, cart);
        // Taken after the change and before the next step, so it holds whatever gap the
        // reparenting left. The cart has already moved for two steps, so the gap need not be zero.
        float offset = box->GetTransform().Position().x - cart->GetTransform().Position().x;
        Steps(engine, 20);
        RaycastHit hit;
        bool found = Physics::Raycast(Vec3(box->GetTransform().Position().x, 20, 0), Vec3(0, -1, 0), &hit);
        ASSERT_TRUE(found);
        EXPECT_EQ(hit.sceneObject, box) << "the collider is where its object is";
        float x = box->GetTransform().Position().x;
        EXPECT_NEAR(x, c.movesWithCart ? cart->GetTransform().Position().x + offset : 0.0f, 1e-4f);
        // 5.5 is where a solid box would come to rest on the cart (5 + 0.25 + 0.25). The box is a
        // trigger, so the cart does not hold it up and a falling one gets below that.
        EXPECT_EQ(box->GetTransform().Position().y < 5.5f, c.falls);
    }
}

TEST(PhysicsLifecycle, AColliderAddedToAMovedBodySitsWhereItsObjectIs) {
    Engine engine;
    SceneObject* car = MakeBox({"Car", {0, 0, 0}, Vec3(0.5f), Kind::Kinematic});
    Steps(engine, 2);
    // No step follows before the sensor is added, so the car's transform is ahead of what the last
    // step saw. The sensor belongs at z = 5 + 1 = 6, not at 1.
    car->GetTransform().SetPosition(Vec3(0, 0, 5));  // moved since the last step
    SceneObject* sensor = SceneObject::Create("Sensor", &car->GetTransform());
    sensor->GetTransform().SetLocalPosition(Vec3(0, 0, 1));
    sensor->AddComponent<BoxCollider>(Vec3(0.4f))->SetIsTrigger(true);
    // The first pass casts before any step has run since the collider was added, the second after
    // one step; both must find it. The car ends at z = 5.25, so the ray at 6 can meet only the
    // sensor.
    for (int i = 0; i < 2; ++i) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 6), Vec3(0, -1, 0), &hit)) << i;
        EXPECT_EQ(hit.sceneObject, sensor);
        EXPECT_EQ(hit.rigidBody, car->GetComponent<RigidBody>());
        Steps(engine, 1);
    }
}

// The world looks only at what was moved since a step. Things that stood still for several steps
// are the ones it has stopped looking at: however their placement changes next (from any height
// of the hierarchy, after a reparenting, twice over, while switched off), or if they are removed,
// the world must hear of it.
// Counts what Bullet holds in the frame hooks, after the frame's steps and before its removals.
class WorldWatcher : public Behaviour {
public:
    // Starts at -1 so that a hook that never ran cannot pass for an empty world, which is 0.
    int objects = -1;

protected:
    void OnFrame() override { objects = CurrentPhysicsWorld().Bullet().getNumCollisionObjects(); }
};

// Gate (static) and Cart (kinematic) hang under Middle, which hangs under Top; Spare stands apart.
// After five steps at rest a case changes something, and a single step must be enough for the
// world to match the transforms.
TEST(PhysicsLifecycle, WhatStoodStillIsFoundWhereverItsPlacementChangesFrom) {
    struct Case {
        const char* name;
        std::function<void(Engine&, SceneObject* top, SceneObject* middle, SceneObject* spare)> change;
        bool removed = false;
    };
    const Case cases[] = {
        {"the top moved", [](Engine&, SceneObject* top, SceneObject*, SceneObject*) {
             top->GetTransform().SetPosition({4, 0, 0});
         }},
        {"a sibling moved, then their parent a step later",
         [](Engine& engine, SceneObject*, SceneObject* middle, SceneObject*) {
             middle->GetTransform().Find("Sibling")->SetLocalPosition({0, 0, 3});
             // This step separates the two moves, so the parent's move has to be noticed although
             // one of its children was moved just before.
             Steps(engine, 1);
             middle->GetTransform().SetLocalPosition({3, 0, 0});
         }},
        {"moved twice, a step apart", [](Engine& engine, SceneObject* top, SceneObject*, SceneObject*) {
             top->GetTransform().SetPosition({2, 0, 0});
             Steps(engine, 1);
             top->GetTransform().SetPosition({5, 0, 0});
         }},
        {"hung under an object that stood still, which then moved",
         [](Engine& engine, SceneObject*, SceneObject* middle, SceneObject* spare) {
             middle->GetTransform().SetParent(&spare->GetTransform());
             // These steps let the reparenting settle. Without them the gate could be found
             // because of its new parent, and the later move of Spare would prove nothing.
             Steps(engine, 3);
             spare->GetTransform().SetPosition({-6, 0, 0});
         }},
        {"moved while switched off", [](Engine& engine, SceneObject* top, SceneObject* middle, SceneObject*) {
             middle->SetActive(false);
             Steps(engine, 1);
             top->GetTransform().SetPosition({7, 0, 0});
             // The move is stepped over while Middle is still off, so switching it on must bring
             // in the present placement, not the one it had when it was switched off.
             Steps(engine, 1);
             middle->SetActive(true);
         }},
        {"removed", [](Engine&, SceneObject*, SceneObject* middle, SceneObject*) { Destroy(middle); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        SceneObject* top = SceneObject::Create("Top");
        SceneObject* middle = SceneObject::Create("Middle", &top->GetTransform());
        SceneObject::Create("Sibling", &middle->GetTransform());
        SceneObject* spare = SceneObject::Create("Spare");
        spare->GetTransform().SetPosition({0, 0, -2});
        SceneObject* gate = MakeBox({"Gate", {0, 0, 0}, Vec3(0.5f), Kind::Static, true});
        gate->GetTransform().SetParent(&middle->GetTransform());
        SceneObject* cart = MakeBox({"Cart", {0, 0, 1}, Vec3(0.5f), Kind::Kinematic});
        cart->GetTransform().SetParent(&middle->GetTransform());
        auto* watcher = SceneObject::Create("Watcher")->AddComponent<WorldWatcher>();
        Steps(engine, 5);
        c.change(engine, top, middle, spare);
        // Read before the step, as the expected places. In the removal case Destroy has only asked
        // for the removal, so the objects can still be read here.
        Vec3 gateAt = gate->GetTransform().Position();
        Vec3 cartAt = cart->GetTransform().Position();
        Steps(engine, 1);
        RaycastHit hit;
        bool found = Physics::Raycast(gateAt + Vec3(0, 5, 0), Vec3(0, -1, 0), &hit);
        if (c.removed) {
            EXPECT_EQ(watcher->objects, 0) << "out of the world at the first step after its removal was asked for";
            EXPECT_FALSE(found);
            // The gate and the cart are gone by now, so the checks below must not touch them.
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(hit.sceneObject, gate) << "the static collider is where its object is";
        Vec3 cartInWorld = cart->GetComponent<RigidBody>()->Position();
        EXPECT_NEAR(glm::distance(cartInWorld, cartAt), 0.0f, 1e-5f) << "the kinematic body is where its object is";
    }
}

TEST(PhysicsLifecycle, RemovingTheBodyLeavesItsColliderStaticWhereItIs) {
    Engine engine;
    SceneObject* crate = MakeBox({"Crate", {0, 3, 0}, Vec3(1.0f), Kind::Dynamic, false, true});
    Steps(engine, 10);
    float y = crate->GetTransform().Position().y;
    Destroy(crate->GetComponent<RigidBody>());
    Steps(engine, 10);
    EXPECT_NEAR(crate->GetTransform().Position().y, y, 1e-5f);
    EXPECT_EQ(crate->GetComponent<Collider>()->AttachedRigidBody(), nullptr);
    SceneObject* pebble = MakeBox({"Pebble", {0, y + 2.0f, 0}, Vec3(0.2f), Kind::Dynamic, false, true});
    Steps(engine, 60);
    // The crate's half height 0.5 plus the pebble's 0.1 gives 0.6 above the crate's centre.
    EXPECT_NEAR(pebble->GetTransform().Position().y, y + 0.6f, 0.05f) << "rests on the now static crate";
}

TEST(PhysicsLifecycle, RemovingOneColliderOfACompoundKeepsTheOthers) {
    Engine engine;
    SceneObject* car = SceneObject::Create("Car");
    car->AddComponent<RigidBody>(RigidBodySettings{1.0f, true});
    std::vector<SceneObject*> parts;
    for (int i = 0; i < 3; ++i) {
        SceneObject* part = SceneObject::Create("Part" + std::to_string(i), &car->GetTransform());
        part->GetTransform().SetLocalPosition(Vec3(float(i) - 1.0f, 0, 0));
        part->AddComponent<BoxCollider>(Vec3(0.5f));
        parts.push_back(part);
    }
    // The car passes right through the gate. A part touches it while the car's z is between about
    // -0.35 and 0.35 (half sizes 0.25 + 0.1), roughly steps 27 to 33, so the middle collider is
    // destroyed well before contact and all 65 steps carry the rest out again.
    car->AddComponent<StepMover>()->place = [](long long step) { return Vec3(0, 0, -3.0f + 0.1f * float(step)); };
    SceneObject* gate = MakeBox({"Gate", {0, 0, 0}, {4.0f, 1.0f, 0.2f}, Kind::Static, true});
    Steps(engine, 5);
    Destroy(parts[1]->GetComponent<Collider>());
    Steps(engine, 60);
    const ContactLog& log = LogOf(gate);
    EXPECT_EQ(log.Count("trigger+"), 2) << "each remaining part enters on its own";
    EXPECT_EQ(log.Count("trigger-"), 2);
    for (const auto& e : log.events) EXPECT_NE(e.other, "Part1");
}

TEST(PhysicsLifecycle, ShapesFollowScaleTweensAndMeshEdits) {
    Engine engine;
    SceneObject* car = SceneObject::Create("Car");
    car->AddComponent<RigidBody>(RigidBodySettings{1.0f, true});
    SceneObject* part = SceneObject::Create("Part", &car->GetTransform());
    part->GetTransform().SetLocalPosition(Vec3(0, 0, 1.0f));
    part->AddComponent<BoxCollider>(Vec3(1.0f));
    part->AddComponent<ContactLog>();
    auto mesh = std::make_shared<Mesh>();
    // The low three bits of i pick the sign on x, y and z, giving the eight corners of a cube: i =
    // 5 gives (0.1, -0.1, 0.1).
    for (int i = 0; i < 8; ++i) mesh->vertices.push_back(Vec3(i & 1 ? 0.1f : -0.1f, i & 2 ? 0.1f : -0.1f, i & 4 ? 0.1f : -0.1f));
    SceneObject* rock = SceneObject::Create("Rock");
    rock->GetTransform().SetPosition(Vec3(3, 0, 0));
    rock->AddComponent<MeshCollider>(mesh);
    SceneObject* gate = MakeBox({"Gate", {0, 0, 1.83f}, Vec3(0.2f), Kind::Static, true});
    // The part pops in from nothing, a little more each step: it reaches the gate's near face 0.73
    // away once its half size passes that, between the scales 1.4 and 1.5.
    for (int i = 0; i <= 20; ++i) {
        part->GetTransform().SetLocalScale(Vec3(0.1f * float(i)));
        Steps(engine, 1);
        // The count must stay at 1 up to scale 2.0: a resized shape that still overlaps the gate
        // must not enter it again.
        EXPECT_EQ(LogOf(gate).Count("trigger+"), i >= 15 ? 1 : 0) << "scale " << 0.1f * float(i);
    }
    RaycastHit hit;
    // The rock reaches only to x = 3.1, so a ray at 3.5 misses. Ten times larger it spans 2 to 4
    // and the same ray hits.
    EXPECT_FALSE(Physics::Raycast(Vec3(3.5f, 5, 0), Vec3(0, -1, 0), &hit));
    for (Vec3& v : mesh->vertices) v *= 10.0f;  // the rock is edited to be ten times larger
    mesh->MarkChanged();
    Steps(engine, 1);
    ASSERT_TRUE(Physics::Raycast(Vec3(3.5f, 5, 0), Vec3(0, -1, 0), &hit));
    EXPECT_EQ(hit.sceneObject, rock);
}

TEST(PhysicsLifecycle, EndingTheEngineWithLiveContactsAndJointsIsClean) {
    // Held by pointer so that it can be ended in the middle of the test, before the next engine
    // starts.
    auto engine = std::make_unique<Engine>();
    MakeBox({"Ground", {0, -0.5f, 0}, {10.0f, 1.0f, 10.0f}, Kind::Static});
    SceneObject* root = SceneObject::Create("Ragdoll");
    RagdollBuilder::Build(*root);
    MakeBox({"Zone", {0, 1, 0}, Vec3(3.0f), Kind::Static, true});
    Steps(*engine, 30);
    engine.reset();  // sanitizers would catch a dangling Bullet object here
    Engine again;
    SceneObject* box = MakeBox({"Box", {0, 1, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    Steps(again, 5);
    EXPECT_LT(box->GetTransform().Position().y, 1.0f) << "a new engine has a world of its own";
}

}  // namespace
