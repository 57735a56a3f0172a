/*
 * Checks how rigid bodies answer to forces, drag, frozen axes, bouncy materials and transforms
 * moved from outside, and that equal scenes play out equally. Each test builds its own engine and
 * boxes, advances in fixed steps of 0.02 seconds, and then reads the body, its transform or the
 * log of collision and trigger events kept for the object. Expected numbers are worked out from
 * that step length, so changing it would shift many of them. One test goes below the engine's own
 * interface and compares the bounds held by the Bullet world itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/physics/world.h"
#include "physics/physics_support.h"
#include "platform/random.h"

using namespace physics_test;

namespace {

RigidBody* BodyOf(SceneObject* o) { return o->GetComponent<RigidBody>(); }

// ---- forces ----

TEST(RigidBodyForces, EachForceModeChangesVelocityByItsOwnRule) {
    // With the push of 10, the mass of 2 and the step of 0.02 the four modes give 0.1, 0.2, 5 and
    // 10. No two agree, so a mix-up of modes cannot pass.
    struct Case {
        ForceMode mode;
        float expectedSpeed;  // after one step, for a push of 10 on a mass of 2
    };
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Engine engine;
        SceneObject* box = MakeBox({"Box", {0, 0, 0}, Vec3(1.0f), Kind::Dynamic, false, false, 2.0f});
        Steps(engine, 1);
        BodyOf(box)->AddForce(Vec3(0, 0, 10), c.mode);
        Steps(engine, 1);
        EXPECT_NEAR(BodyOf(box)->Velocity().z, c.expectedSpeed, 1e-4f);
        // No new push is given before this step. A force that was kept would double the speed, for
        // example from 0.1 to 0.2 in the first case.
        Steps(engine, 1);
        EXPECT_NEAR(BodyOf(box)->Velocity().z, c.expectedSpeed, 1e-4f) << "a force lasts one step";
    }
}

// Ten steps leave 10 × 0.9^10, about 3.49. The drag is applied once per step as a factor, so the
// expected value is a power and not the exponential of continuous drag.
TEST(RigidBodyForces, DragTakesItsShareOfTheSpeedEachStep) {
    Engine engine;
    SceneObject* box = MakeBox({"Box", {0, 0, 0}, Vec3(1.0f), Kind::Dynamic});
    BodyOf(box)->SetDrag(5.0f);
    BodyOf(box)->SetVelocity(Vec3(10, 0, 0));
    Steps(engine, 10);
    // Each step keeps 1 - 5 × 0.02 = 0.9 of the speed.
    EXPECT_NEAR(BodyOf(box)->Velocity().x, 10.0f * std::pow(0.9f, 10.0f), 0.05f);
}

// Gravity is switched on for this body too, so three influences are refused at once. The
// comparison is exact: not even a rounding error of movement is allowed.
TEST(RigidBodyForces, AKinematicBodyIgnoresForcesAndVelocities) {
    Engine engine;
    SceneObject* car = MakeBox({"Car", {0, 0, 0}, Vec3(1.0f), Kind::Kinematic, false, true});
    BodyOf(car)->AddForce(Vec3(0, 100, 0), ForceMode::Impulse);
    BodyOf(car)->SetVelocity(Vec3(5, 0, 0));
    Steps(engine, 10);
    EXPECT_EQ(car->GetTransform().Position(), Vec3(0.0f));
}

// The two arrays spell out in x, y, z order what the flags should freeze. They are written by hand
// and not derived from the flags, so both must be changed together.
struct Freeze {
    const char* name;
    RigidBodyConstraints constraints;
    bool positionFrozen[3];
    bool rotationFrozen[3];
};

class FrozenAxesTest : public ::testing::TestWithParam<Freeze> {};

TEST_P(FrozenAxesTest, FrozenAxesStayFrozenUnderImpulsesAndHits) {
    const Freeze& f = GetParam();
    Engine engine;
    MakeBox({"Ground", {0, -0.5f, 0}, {20.0f, 1.0f, 20.0f}, Kind::Static});
    SceneObject* box = MakeBox({"Box", {0, 2.0f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    BodyOf(box)->SetConstraints(f.constraints);
    SceneObject* hammer = MakeBox({"Hammer", {-3, 2.2f, 0.1f}, Vec3(0.5f), Kind::Dynamic, false, true, 5.0f});
    BodyOf(hammer)->SetVelocity(Vec3(15, 0, 0));
    Vec3 start = box->GetTransform().Position();
    Quat startRotation = box->GetTransform().Rotation();
    for (int i = 0; i < 60; ++i) {
        // The sideways pushes swing between -2 and 4 around a mean of 1, so they change in size
        // and direction but still carry a free axis away from its start. A frozen axis has to
        // withstand all 60 of them.
        BodyOf(box)->AddForce(Vec3(1.0f + 3.0f * std::sin(float(i)), 2.0f, 1.0f + 3.0f * std::cos(float(i))), ForceMode::Impulse);
        BodyOf(box)->AddTorque(Vec3(1.0f, 2.0f, 3.0f), ForceMode::Impulse);
        Steps(engine, 1);
    }
    Vec3 end = box->GetTransform().Position();
    Vec3 turn = BodyOf(box)->AngularVelocity();
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        if (f.positionFrozen[axis]) {
            EXPECT_NEAR(end[axis], start[axis], 1e-5f);
        } else {
            EXPECT_GT(std::abs(end[axis] - start[axis]), 0.01f);
        }
        // Only frozen axes are checked for turning; nothing is asked of the spin about a free one.
        if (f.rotationFrozen[axis]) {
            EXPECT_NEAR(turn[axis], 0.0f, 1e-5f);
        }
    }
    // The orientation as a whole can be compared with the start only when all three axes are
    // frozen, because turning about a single free axis already changes it. This also catches a
    // slow drift that the final angular velocity would not show.
    bool allRotationFrozen = f.rotationFrozen[0] && f.rotationFrozen[1] && f.rotationFrozen[2];
    if (allRotationFrozen) {
        EXPECT_LT(math::Angle(startRotation, box->GetTransform().Rotation()), 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Constraints, FrozenAxesTest,
    ::testing::Values(Freeze{"All", RigidBodyConstraints::FreezeAll, {true, true, true}, {true, true, true}},
                      Freeze{"PositionX", RigidBodyConstraints::FreezePositionX, {true, false, false}, {false, false, false}},
                      Freeze{"PositionXZRotation",
                             RigidBodyConstraints::FreezePositionX | RigidBodyConstraints::FreezePositionZ |
                                 RigidBodyConstraints::FreezeRotation,
                             {true, false, true},
                             {true, true, true}},
                      Freeze{"RotationOnly", RigidBodyConstraints::FreezeRotation, {false, false, false}, {true, true, true}}),
    [](const ::testing::TestParamInfo<Freeze>& test) { return std::string(test.param.name); });

// ---- materials ----

TEST(PhysicsMaterials, CombineModesFollowTheStrongerMode) {
    using M = PhysicsMaterialCombine;
    struct Case {
        float a, b;
        M modeA, modeB;
        float expected;
    };
    // Together the rows fix a ranking: Minimum wins over Average, Multiply over Minimum, and
    // Maximum over Multiply. In the fourth row, for example, Multiply meets Minimum and the result
    // is 0.2 × 0.6 = 0.12, not 0.2.
    const Case cases[] = {
        {0.2f, 0.6f, M::Average, M::Average, 0.4f},
        {0.2f, 0.6f, M::Minimum, M::Average, 0.2f},
        {0.2f, 0.6f, M::Average, M::Maximum, 0.6f},
        {0.2f, 0.6f, M::Multiply, M::Minimum, 0.12f},
        {0.2f, 0.6f, M::Multiply, M::Maximum, 0.6f},
        {0.5f, 0.0f, M::Average, M::Average, 0.25f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PhysicsMaterial::Combine(c.a, c.b, c.modeA, c.modeB), c.expected, 1e-6f);
        // Each value is swapped along with its mode, so the pair stays the same and only the order
        // of the two materials changes.
        EXPECT_NEAR(PhysicsMaterial::Combine(c.b, c.a, c.modeB, c.modeA), c.expected, 1e-6f) << "the order does not matter";
    }
}

// The ideal peaks for 0, 0.5 and 0.9 are 0, 0.5 and 1.62 units. The bands lie around these to
// leave room for the error of fixed steps, and the lower limit of -0.1 allows for a box that sinks
// slightly into the ground.
struct Bounce {
    float bounciness;
    float lowest;  // the band the first rebound's peak must fall in, dropped from 2 units
    float highest;
};

class BouncinessTest : public ::testing::TestWithParam<Bounce> {};

TEST_P(BouncinessTest, ADroppedBoxReboundsToTheHeightItsBouncinessGives) {
    const Bounce& b = GetParam();
    Engine engine;
    PhysicsMaterial material;
    material.bounciness = b.bounciness;
    // Both surfaces carry the same bounciness, so the larger of the two is the value under test.
    // Multiplying them would turn 0.5 into 0.25.
    material.bounceCombine = PhysicsMaterialCombine::Maximum;
    SceneObject* ground = MakeBox({"Ground", {0, -0.5f, 0}, {20.0f, 1.0f, 20.0f}, Kind::Static});
    ground->GetComponent<Collider>()->SetMaterial(material);
    SceneObject* box = MakeBox({"Box", {0, 2.25f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    box->GetComponent<Collider>()->SetMaterial(material);
    // Bottom face 2 units up; the rebound ideally rises bounciness² × 2.
    bool landed = false;
    float peak = 0.0f;
    // Falling 2 units takes about 0.64 seconds, or 32 steps, so 150 steps leave ample time for the
    // rebound. With no bounce the loop simply runs to its end.
    for (int i = 0; i < 150; ++i) {
        Steps(engine, 1);
        float bottom = box->GetTransform().Position().y - 0.25f;
        if (!landed && LogOf(box).Count("collision+") > 0) landed = true;
        // Heights count only after the first contact; otherwise the drop height of 2 would be the
        // peak.
        if (landed) peak = std::max(peak, bottom);
        if (landed && BodyOf(box)->Velocity().y < -0.5f) break;  // coming down again
    }
    ASSERT_TRUE(landed);
    EXPECT_GE(peak, b.lowest);
    EXPECT_LE(peak, b.highest);
}

INSTANTIATE_TEST_SUITE_P(Heights, BouncinessTest,
                         ::testing::Values(Bounce{0.0f, -0.1f, 0.05f}, Bounce{0.5f, 0.35f, 0.65f},
                                           Bounce{0.9f, 1.3f, 1.9f}));

// ---- following transforms ----

TEST(RigidBodyPlacement, AKinematicBodyFollowsItsParentAndPushesADynamicOne) {
    Engine engine;
    SceneObject* rig = SceneObject::Create("Rig");
    SceneObject* plough = MakeBox({"Plough", {0, 0, 0}, Vec3(1.0f), Kind::Kinematic});
    // The rig still stands at the origin with no turn or scale, so the plough's local and world
    // positions agree at this point.
    plough->GetTransform().SetParent(&rig->GetTransform());
    SceneObject* crate = MakeBox({"Crate", {0, 0, 2.0f}, Vec3(1.0f), Kind::Dynamic});
    // Only the rig is moved. After 60 steps it is at 60 × 0.05 = 3, and the plough's body must
    // have followed through the parent.
    rig->AddComponent<StepMover>()->place = [](long long step) { return Vec3(0, 0, 0.05f * float(step)); };
    Steps(engine, 60);
    EXPECT_NEAR(BodyOf(plough)->Position().z, 3.0f, 1e-4f) << "the body is where its world matrix is";
    EXPECT_GT(crate->GetTransform().Position().z, 3.5f) << "pushed ahead";
    // The crate stays in touch while it is pushed. A contact that broke and formed again would log
    // a second start.
    EXPECT_EQ(LogOf(crate).Count("collision+"), 1);
}

TEST(RigidBodyPlacement, AStaticColliderMovedThroughItsParentIsMetWhereItNowIs) {
    Engine engine;
    SceneObject* rail = SceneObject::Create("Rail");
    SceneObject* gate = MakeBox({"Gate", {0, 0, 0}, Vec3(1.0f), Kind::Static, true});
    gate->GetTransform().SetParent(&rail->GetTransform());
    SceneObject* car = MakeBox({"Car", {5, 0, 0}, Vec3(0.5f), Kind::Kinematic});
    // These steps let the gate settle in the world while 4.25 units of space separate it from the
    // car, so the trigger logged later can come only from the parent's move.
    Steps(engine, 3);
    EXPECT_EQ(LogOf(car).Count("trigger+"), 0);
    rail->GetTransform().SetPosition(Vec3(5, 0, 0));  // only the parent's own transform changes
    Steps(engine, 1);
    EXPECT_EQ(LogOf(car).Count("trigger+"), 1);
}

// A static collider's bounds are kept from step to step while it stands still. Whatever moves or
// reshapes it (its parent, its own transform, its size, switching it off and on), the broadphase
// holds after every step the very bounds a fresh computation from its pose and shape gives.
TEST(RigidBodyPlacement, AStaticCollidersBoundsFollowEveryChangeToIt) {
    Engine engine;
    SceneObject* rail = SceneObject::Create("Rail");
    SceneObject* gate = MakeBox({"Gate", {0, 1, 0}, Vec3(1.0f), Kind::Static, true});
    gate->GetTransform().SetParent(&rail->GetTransform());
    SceneObject* wall = MakeBox({"Wall", {3, 0, 0}, Vec3(1, 2, 1)});
    MakeBox({"Floor", {0, -1, 0}, Vec3(20, 0.5f, 20)});
    MakeBox({"Crate", {3, 4, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    // Works out each static object's bounds again from its current shape and pose and compares
    // them with those stored in its broadphase proxy. The comparison is exact, so bounds that are
    // merely close count as stale.
    auto expectFresh = [&](const char* after) {
        btCollisionWorld& world = CurrentPhysicsWorld().Bullet();
        int statics = 0;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = world.getCollisionObjectArray()[i];
            // Passes over rigid bodies and Bullet's other special object types, leaving only plain
            // collision objects that are static.
            if (o->getInternalType() != btCollisionObject::CO_COLLISION_OBJECT || !o->isStaticObject()) continue;
            ++statics;
            btVector3 low, high;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), low, high);
            // Bullet widens an object's bounds by this threshold on every side when it updates the
            // broadphase, so the fresh bounds need the same margin to match.
            const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
            low -= margin;
            high += margin;
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_EQ(proxy->m_aabbMin[axis], low[axis]) << after << ", axis " << axis;
                EXPECT_EQ(proxy->m_aabbMax[axis], high[axis]) << after << ", axis " << axis;
            }
        }
        // Without this a loop that matched no object would pass unnoticed. The limit is two and
        // not three because the wall is switched off during some of the changes.
        EXPECT_GE(statics, 2) << after;
    };
    // The changes run in this order and build on each other: each "switched on" entry needs the
    // switching off before it. The last pair moves the wall while it is off, so bounds remembered
    // from before would be wrong when it returns.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"standing still", [] {}},
        {"the parent moved", [&] { rail->GetTransform().SetPosition({0, 0, 4}); }},
        {"moved itself", [&] { wall->GetTransform().SetPosition({-3, 0, 1}); }},
        {"turned", [&] { wall->GetTransform().SetEulerAngles({0, 30, 0}); }},
        {"resized", [&] { wall->GetComponent<BoxCollider>()->SetSize({2, 1, 1}); }},
        {"switched off", [&] { wall->SetActive(false); }},
        {"switched on where it was", [&] { wall->SetActive(true); }},
        {"switched off and moved", [&] {
             wall->SetActive(false);
             wall->GetTransform().SetPosition({5, 0, 5});
         }},
        {"switched on where it now is", [&] { wall->SetActive(true); }},
    };
    for (const auto& [after, change] : changes) {
        change();
        // The first step has to take up the change; the next two show that the bounds kept
        // afterwards are still right.
        for (int step = 0; step < 3; ++step) {
            Steps(engine, 1);
            expectFresh(after);
        }
    }
}

TEST(RigidBodyPlacement, ASlowKinematicBodyNeverFallsAsleep) {
    Engine engine;
    SceneObject* gate = MakeBox({"Gate", {0, 0, 1.2f}, Vec3(1.0f), Kind::Static, true});
    SceneObject* car = MakeBox({"Car", {0, 0, 0}, Vec3(0.5f), Kind::Kinematic});
    // The car creeps 0.001 units a step. Its front, 0.25 ahead of its centre, reaches the gate's
    // near face at z = 0.7 only around step 450, so a body that had dozed off earlier would miss
    // the trigger.
    car->AddComponent<StepMover>()->place = [](long long step) { return Vec3(0, 0, 0.001f * float(step)); };
    Steps(engine, 500);  // ten seconds at a crawl
    EXPECT_FALSE(BodyOf(car)->IsSleeping());
    EXPECT_NEAR(BodyOf(car)->Position().z, 0.5f, 1e-4f);
    EXPECT_EQ(LogOf(gate).Count("trigger+"), 1);
}

TEST(RigidBodyPlacement, MovingADynamicBodysTransformPlacesItThere) {
    Engine engine;
    SceneObject* ball = MakeBox({"Ball", {0, 0, 0}, Vec3(0.5f), Kind::Dynamic});
    BodyOf(ball)->SetVelocity(Vec3(1, 0, 0));
    Steps(engine, 5);
    ball->GetTransform().SetPosition(Vec3(10, 0, 0));
    Steps(engine, 1);
    // The step starts from the new place and then adds one step of motion: 10 + 1 × 0.02 = 10.02.
    EXPECT_NEAR(ball->GetTransform().Position().x, 10.02f, 1e-4f);
    EXPECT_NEAR(BodyOf(ball)->Velocity().x, 1.0f, 1e-4f) << "the velocity is kept";
}

TEST(RigidBodyPlacement, GravityCanBeSwitchedPerBodyAndForTheWorld) {
    Engine engine;
    SceneObject* falling = MakeBox({"Falling", {0, 0, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    SceneObject* floating = MakeBox({"Floating", {5, 0, 0}, Vec3(0.5f), Kind::Dynamic, false, false});
    Steps(engine, 50);
    // Fifty steps make one second, so the ideal fall is 4.905 units. Adding up velocity in steps
    // overshoots a little, to about 5.0, which the tolerance of 0.15 covers.
    EXPECT_NEAR(falling->GetTransform().Position().y, -0.5f * 9.81f, 0.15f);
    EXPECT_EQ(floating->GetTransform().Position().y, 0.0f);
    Physics::SetGravity(Vec3(0, 0, 0));
    // Switching gravity off only stops further acceleration. The speed gained during the fall has
    // to be cleared, or the box would go on sinking.
    BodyOf(falling)->SetVelocity(Vec3(0.0f));
    float y = falling->GetTransform().Position().y;
    Steps(engine, 10);
    EXPECT_NEAR(falling->GetTransform().Position().y, y, 1e-5f);
}

// Runs a whole scene from start to finish and returns the final positions. The engine receives the
// seed before the first random torque is drawn, and within this scene the torques are what differs
// between seeds. The boxes start 0.6 apart in height and are 0.5 high, so none overlap at the
// start.
std::vector<Vec3> RunPile(int seed) {
    Engine engine(EngineSettings{static_cast<uint64_t>(seed)});
    MakeBox({"Ground", {0, -0.5f, 0}, {20.0f, 1.0f, 20.0f}, Kind::Static});
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 12; ++i) {
        SceneObject* b = MakeBox({"B" + std::to_string(i), {0.3f * float(i % 3), 1.0f + 0.6f * float(i), 0.2f * float(i % 2)},
                                  Vec3(0.5f), Kind::Dynamic, false, true});
        b->GetComponent<RigidBody>()->AddTorque(Random::OnUnitSphere(), ForceMode::Impulse);
        boxes.push_back(b);
    }
    Steps(engine, 120);
    std::vector<Vec3> out;
    for (SceneObject* b : boxes) out.push_back(b->GetTransform().Position());
    return out;
}

// Positions must match exactly, with no tolerance. The run with another seed shows that the match
// is not owed to a seed without effect.
TEST(RigidBodyPlacement, TheSameSceneAndSeedGiveTheSameResult) {
    std::vector<Vec3> a = RunPile(4);
    std::vector<Vec3> b = RunPile(4);
    std::vector<Vec3> c = RunPile(5);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// ---- worlds one after another ----

// Every world of the program takes its contacts from the same pools, and a mesh's hull at a scale
// is worked out once: a world made after others, with bodies thrown as a car throws its parts
// (copies of one mesh at a few scales), plays exactly as the program's first world did.
TEST(PhysicsWorlds, AWorldMadeAfterOthersPlaysAsTheFirstDid) {
    // Forty points spread over an ellipsoid with half axes 0.3, 0.2 and 0.4. The mesh is made once
    // and shared by all three worlds, so later ones can meet a hull already worked out for it.
    auto mesh = std::make_shared<Mesh>();
    for (int i = 0; i < 40; ++i) {
        const float a = 0.7f * static_cast<float>(i), b = 0.37f * static_cast<float>(i);
        mesh->vertices.push_back(Vec3(0.3f * std::cos(a) * std::cos(b), 0.2f * std::sin(b), 0.4f * std::sin(a) * std::cos(b)));
    }
    // The engine is local to the lambda, so each world is gone before the next one starts.
    auto play = [&mesh] {
        Engine engine;
        MakeBox({"Floor", {0, -0.5f, 0}, Vec3(20, 1, 20)});
        std::vector<SceneObject*> pieces;
        for (int i = 0; i < 12; ++i) {
            SceneObject* piece = SceneObject::Create("Piece");
            piece->GetTransform().SetPosition(Vec3(0.15f * static_cast<float>(i % 4), 1.0f + 0.5f * static_cast<float>(i), 0.1f * static_cast<float>(i % 3)));
            // The scales run through 1, 1.5 and 2, so four of the twelve pieces share each one.
            piece->GetTransform().SetLocalScale(Vec3(1.0f + 0.5f * static_cast<float>(i % 3)));
            piece->AddComponent<MeshCollider>(mesh);
            RigidBodySettings settings;
            settings.useGravity = true;
            piece->AddComponent<RigidBody>(settings)->AddForce(Vec3(0.3f * static_cast<float>(i % 5) - 0.6f, 0, 0.5f), ForceMode::Impulse);
            pieces.push_back(piece);
        }
        std::vector<float> places;
        for (int step = 0; step < 120; ++step) {
            Steps(engine, 1);
            for (SceneObject* piece : pieces) {
                const Vec3 p = piece->GetTransform().Position();
                const Quat r = piece->GetTransform().Rotation();
                // Seven numbers for each piece at every step, so a difference shows even if the
                // pieces later come to rest in the same places.
                places.insert(places.end(), {p.x, p.y, p.z, r.x, r.y, r.z, r.w});
            }
        }
        return places;
    };
    const std::vector<float> first = play();
    for (int again = 1; again <= 2; ++again) {
        const std::vector<float> later = play();
        // Must come before the memory comparison, which reads as many floats from the later run as
        // the first one holds.
        ASSERT_EQ(later.size(), first.size());
        // Compares the bits, which is stricter than comparing floats: even 0 and -0 would count as
        // different.
        EXPECT_EQ(std::memcmp(later.data(), first.data(), first.size() * sizeof(float)), 0) << "world " << again + 1;
    }
    // One step fills 12 × 7 = 84 floats, so this is where the last step begins. Piece 11 started
    // highest, and the 1 picks its y. The check rules out runs that agree only because nothing
    // moved.
    const size_t lastStep = first.size() - 12 * 7;
    EXPECT_LT(first[lastStep + 7 * 11 + 1], first[7 * 11 + 1] - 2.0f) << "the top piece fell";
}

}  // namespace
