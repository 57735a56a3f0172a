/*
 * Feeds the physics layer shapes, values, positions and query arguments that cannot be used, and
 * checks that the world survives them. Most tests open a log capture, build an engine, put the bad
 * input on a named object, run some steps, and then count the warnings that carry that object's
 * name. Sound objects, or a plain raycast, show next to the bad ones that simulation and queries
 * still give their usual answers. The two parameterised suites run one test body over a table of
 * small lambdas, so a new kind of bad input needs only a new table row.
 */
#include <gtest/gtest.h>

#include <limits>

#include "physics/physics_support.h"
#include "platform/log.h"

using namespace physics_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sets only the name and the points, so the collider has nothing but the vertices to build its
// shape from.
SharedMesh MeshOf(std::vector<Vec3> vertices) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Shard";
    mesh->vertices = std::move(vertices);
    return mesh;
}

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores, as googletest demands.
struct BadShape {
    const char* name;
    std::function<void(SceneObject*)> add;
};

class BadShapeTest : public ::testing::TestWithParam<BadShape> {};

// A shape that cannot exist gets one warning naming its object and a small box in its place.
TEST_P(BadShapeTest, WarnsOnceAndStandsInWithASmallBox) {
    // Declared before the engine, so it is already listening while the engine starts and is
    // destroyed after it.
    LogCapture log;
    Engine engine;
    SceneObject* broken = SceneObject::Create("Broken");
    broken->GetTransform().SetPosition(Vec3(0, 1.0f, 0));
    GetParam().add(broken);
    // Several steps rather than one: a warning repeated on each step would push the count below
    // past 1.
    Steps(engine, 5);
    int warnings = 0;
    for (const LogEntry& e : log.Entries()) {
        if (e.level == LogLevel::Warning) {
            ++warnings;
            // Checked on each warning in the log, so one about anything else fails the test as
            // well.
            EXPECT_NE(e.text.find("'Broken'"), std::string::npos) << e.text;
        }
    }
    EXPECT_EQ(warnings, 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 5.0f, 0), Vec3(0, -1, 0), &hit));
    EXPECT_EQ(hit.sceneObject, broken);
    // The box is centred on the object at y = 1, so the ray from above meets its top at 1 + 0.1 /
    // 2 = 1.05.
    EXPECT_NEAR(hit.point.y, 1.05f, 5e-3f) << "the stand-in is a box 0.1 units wide";
}

// The last case differs from the others: its sphere is sound when added and turns bad through the
// setter, so the check has to work on changes as well as on creation.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BadShapeTest,
    ::testing::Values(
        BadShape{"ZeroBox", [](SceneObject* o) { o->AddComponent<BoxCollider>(Vec3(1.0f, 0.0f, 1.0f)); }},
        BadShape{"NegativeBox", [](SceneObject* o) { o->AddComponent<BoxCollider>(Vec3(-1.0f)); }},
        BadShape{"NaNBox", [](SceneObject* o) { o->AddComponent<BoxCollider>(Vec3(kNaN, 1.0f, 1.0f)); }},
        BadShape{"InfiniteBox", [](SceneObject* o) { o->AddComponent<BoxCollider>(Vec3(kInf)); }},
        BadShape{"ZeroSphere", [](SceneObject* o) { o->AddComponent<SphereCollider>(0.0f); }},
        BadShape{"NegativeCapsule", [](SceneObject* o) { o->AddComponent<CapsuleCollider>(-0.5f, 2.0f); }},
        BadShape{"NoMesh", [](SceneObject* o) { o->AddComponent<MeshCollider>(nullptr); }},
        BadShape{"ThreePoints",
                 [](SceneObject* o) { o->AddComponent<MeshCollider>(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}})); }},
        BadShape{"FlatMesh",
                 [](SceneObject* o) {
                     // Five points, enough in number for a solid, but all at y = 0, so they
                     // enclose no volume.
                     o->AddComponent<MeshCollider>(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}}));
                 }},
        BadShape{"RepeatedPoint",
                 [](SceneObject* o) { o->AddComponent<MeshCollider>(MeshOf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}})); }},
        BadShape{"NaNVertex",
                 [](SceneObject* o) {
                     // Only the NaN keeps these four points from forming a proper tetrahedron.
                     o->AddComponent<MeshCollider>(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, kNaN}}));
                 }},
        BadShape{"ShrunkInPlace",
                 [](SceneObject* o) { o->AddComponent<SphereCollider>(1.0f)->SetRadius(-2.0f); }}),
    [](const ::testing::TestParamInfo<BadShape>& test) { return std::string(test.param.name); });

TEST(BadShapes, AShapeSquashedByItsScaleIsNoErrorAndGrowsBack) {
    LogCapture log;
    Engine engine;
    SceneObject* part = MakeBox({"Part", {0, 0, 0}, Vec3(1.0f), Kind::Static, true});
    part->GetTransform().SetLocalScale(Vec3(0.0f));  // a part popping in starts at nothing
    // The car spans z = 0.35 to 0.55. At full size the part reaches z = 0.5 and overlaps it; at
    // scale zero the part is a point at the origin, well clear.
    SceneObject* car = MakeBox({"Car", {0, 0, 0.45f}, Vec3(0.2f), Kind::Kinematic});
    Steps(engine, 2);
    EXPECT_EQ(LogOf(car).Count("trigger+"), 0);
    part->GetTransform().SetLocalScale(Vec3(1.0f));
    Steps(engine, 1);
    EXPECT_EQ(LogOf(car).Count("trigger+"), 1);
    // Unlike a size of zero given to the collider itself, a scale of zero must pass without a
    // word.
    EXPECT_EQ(WarningsWith(log, "'Part'"), 0);
}

struct BadValue {
    const char* name;
    std::function<void(RigidBody*)> apply;
};

class BadValueTest : public ::testing::TestWithParam<BadValue> {};

// A value that is not a number is ignored with one warning; the world goes on unharmed.
TEST_P(BadValueTest, IsIgnoredWithOneWarningAndTheWorldGoesOn) {
    LogCapture log;
    Engine engine;
    MakeBox({"Ground", {0, -0.5f, 0}, {20.0f, 1.0f, 20.0f}, Kind::Static});
    SceneObject* bad = MakeBox({"Bad", {0, 1.0f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    SceneObject* good = MakeBox({"Good", {3, 1.0f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    Steps(engine, 2);
    // The bad value is given three times, with a step after each, yet the count below allows a
    // single warning for the object.
    for (int i = 0; i < 3; ++i) {
        GetParam().apply(bad->GetComponent<RigidBody>());
        Steps(engine, 1);
    }
    Steps(engine, 100);
    EXPECT_EQ(WarningsWith(log, "'Bad'"), 1);
    for (SceneObject* o : {bad, good}) {
        SCOPED_TRACE(o->Name());
        Vec3 p = o->GetTransform().Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // The ground's top is at y = -0.5 + 0.5 = 0, so a box 0.5 high rests with its centre at
        // 0.25. The bad box must land there too: ignoring the value means its motion goes on, not
        // that it is frozen or removed.
        EXPECT_NEAR(p.y, 0.25f, 0.05f) << "fallen and at rest on the ground";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadValueTest,
    ::testing::Values(BadValue{"NaNVelocity", [](RigidBody* b) { b->SetVelocity(Vec3(kNaN, 0, 0)); }},
                      BadValue{"InfiniteAngularVelocity", [](RigidBody* b) { b->SetAngularVelocity(Vec3(0, kInf, 0)); }},
                      BadValue{"NaNForce", [](RigidBody* b) { b->AddForce(Vec3(0, kNaN, 0), ForceMode::Impulse); }},
                      BadValue{"InfiniteTorque", [](RigidBody* b) { b->AddTorque(Vec3(kInf, 0, 0)); }},
                      BadValue{"ZeroMass", [](RigidBody* b) { b->SetMass(0.0f); }},
                      BadValue{"NaNDrag", [](RigidBody* b) { b->SetDrag(kNaN); }},
                      BadValue{"NaNPosition",
                               [](RigidBody* b) { b->GetTransform().SetPosition(Vec3(kNaN, 1.0f, 0.0f)); }}),
    [](const ::testing::TestParamInfo<BadValue>& test) { return std::string(test.param.name); });

TEST(BadValues, ObjectsMadeAtPlacesThatAreNotNumbersDoNotPoisonTheWorld) {
    LogCapture log;
    Engine engine;
    MakeBox({"Ground", {0, -0.5f, 0}, {20.0f, 1.0f, 20.0f}, Kind::Static});
    MakeBox({"LostWall", {kNaN, 0, 0}, Vec3(1.0f), Kind::Static, false});
    MakeBox({"LostTrigger", {0, kInf, 0}, Vec3(1.0f), Kind::Static, true});
    SceneObject* lostCar = MakeBox({"LostCar", {0, 0, kNaN}, Vec3(1.0f), Kind::Dynamic, false, true});
    // The wheel's own settings are sound, but its world position comes from the lost car and so is
    // not a number either. It carries both a solid and a trigger collider, which covers the two
    // kinds under one broken parent.
    SceneObject* wheel = SceneObject::Create("Wheel", &lostCar->GetTransform());
    wheel->AddComponent<SphereCollider>(0.3f);
    wheel->AddComponent<BoxCollider>(Vec3(0.2f))->SetIsTrigger(true);
    SceneObject* good = MakeBox({"Good", {3, 2.0f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    Steps(engine, 80);
    // Only a lower bound: each lost object must be named, but may be named more than once.
    for (const char* name : {"'LostWall'", "'LostTrigger'", "'LostCar'"}) EXPECT_GE(WarningsWith(log, name), 1) << name;
    Vec3 p = good->GetTransform().Position();
    EXPECT_NEAR(p.y, 0.25f, 0.05f) << "the good box fell and rests as usual";
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 5, 0), Vec3(0, -1, 0), &hit));
    EXPECT_EQ(hit.sceneObject, good);
    // The sphere reaches from y = -0.05 to 0.55, so it touches the ground's top at 0 as well as
    // the box. A third result would mean that a lost object turns up in queries.
    EXPECT_EQ(Physics::OverlapSphere(Vec3(3, 0.25f, 0), 0.3f).size(), 2u) << "the good box and the ground";
}

// The bad mass comes in with the settings passed to AddComponent, and the warning must still carry
// the object's name. The mass then reads exactly 1, not -3.
TEST(BadValues, BadSettingsAtCreationAreNamedOnceTheObjectIsKnown) {
    LogCapture log;
    Engine engine;
    SceneObject* o = SceneObject::Create("Weightless");
    RigidBodySettings s;
    s.mass = -3.0f;
    auto* body = o->AddComponent<RigidBody>(s);
    o->AddComponent<BoxCollider>();
    Steps(engine, 1);
    EXPECT_EQ(WarningsWith(log, "'Weightless'"), 1);
    EXPECT_EQ(body->Mass(), 1.0f);
}

// Apart from its one bad argument, each query is aimed at the box at the origin, so an empty
// answer can only come from that argument. The last raycast repeats the same ray without a fault
// and must hit.
TEST(BadValues, QueriesWithBadArgumentsFindNothing) {
    Engine engine;
    MakeBox({"Box", {0, 0, 0}, Vec3(1.0f), Kind::Static});
    Steps(engine, 1);
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0.0f)));
    EXPECT_FALSE(Physics::Raycast(Vec3(kNaN, 5, 0), Vec3(0, -1, 0)));
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), nullptr, -1.0f));
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0.0f), kNaN).empty());
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0.0f), -1.0f).empty());
    EXPECT_TRUE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0))) << "the world still answers good questions";
}

}  // namespace
