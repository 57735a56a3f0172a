/*
 * Checks which contact events are sent, to whom, on which step and in what order. MakeBox gives
 * its objects a ContactLog that records each event with its step and the other object's name; a
 * test moves things, advances with Steps and reads the logs. A log's react function runs inside
 * the callback, which is how the later tests destroy, disable or throw objects while events are
 * still being delivered. The tests go from which kinds of collider meet, through the exact timing
 * of enter and exit and the contents of a collision, to such changes in mid-delivery.
 */
#include <gtest/gtest.h>

#include "physics/physics_support.h"
#include "platform/log.h"

using namespace physics_test;

namespace {

// ---- who meets whom ----

struct Pairing {
    // A stands at the origin and is created first. The expected kind holds for both sides, as each
    // of the two logs is checked against it.
    Kind kindA;
    bool triggerA;
    Kind kindB;  // B is the one that moves (through A, then far away)
    bool triggerB;
    const char* expected;  // "trigger", "collision" or "none"
};

// Turns a pairing into words for the failure trace, for example "static trigger vs moving dynamic
// solid" if KindName gives the kinds in that form.
std::string Describe(const Pairing& p) {
    return std::string(KindName(p.kindA)) + (p.triggerA ? " trigger" : " solid") + " vs moving " + KindName(p.kindB) +
           (p.triggerB ? " trigger" : " solid");
}

class PairingTest : public ::testing::TestWithParam<Pairing> {};

TEST_P(PairingTest, ContactsBeginAndEndOnceForBothSides) {
    const Pairing& p = GetParam();
    Engine engine;
    SceneObject* a = MakeBox({"A", {0, 0, 0}, Vec3(1.0f), p.kindA, p.triggerA});
    SceneObject* b = MakeBox({"B", {-3, 0, 0}, Vec3(1.0f), p.kindB, p.triggerB});
    // B drives through A at 0.1 units a step, then jumps far away.
    if (p.kindB == Kind::Dynamic) {
        // 5 units a second over 0.02 seconds is the same 0.1 a step that the mover below gives the
        // other kinds.
        b->GetComponent<RigidBody>()->SetVelocity(Vec3(5.0f, 0, 0));
    } else {
        // The boxes are 1 wide, so they overlap while B's centre is within 1 unit of A: B arrives
        // after about 20 steps and, if nothing is pushed, is out again after 40 of the 50.
        b->AddComponent<StepMover>()->place = [](long long step) { return Vec3(-3.0f + 0.1f * float(step), 0, 0); };
    }
    Steps(engine, 50);
    // The mover would put B back on its path at the next step, so it is stopped before the jump. A
    // dynamic B has none.
    if (auto* mover = b->GetComponent<StepMover>()) mover->place = nullptr;
    // Solid boxes may still be pressed together at this point, with B stopped by A or pushing it
    // along. The jump ends such a contact, so an exit can be expected in all cases.
    b->GetTransform().SetPosition(Vec3(-20, 0, 0));
    if (p.kindB == Kind::Dynamic) b->GetComponent<RigidBody>()->SetVelocity(Vec3(0.0f));
    Steps(engine, 3);

    std::string kind = p.expected;
    for (SceneObject* side : {a, b}) {
        const ContactLog& log = LogOf(side);
        SCOPED_TRACE(Describe(p) + ", told to " + side->Name());
        // Both numbers are 0 for "none", and an expected trigger also demands that no collision is
        // told, and the other way round.
        int triggers = kind == "trigger" ? 1 : 0;
        int collisions = kind == "collision" ? 1 : 0;
        EXPECT_EQ(log.Count("trigger+"), triggers);
        EXPECT_EQ(log.Count("trigger-"), triggers);
        EXPECT_EQ(log.Count("collision+"), collisions);
        EXPECT_EQ(log.Count("collision-"), collisions);
        for (const auto& e : log.events) EXPECT_EQ(e.other, side == a ? "B" : "A");
    }
}

// Static pairs never meet; a trigger meets everything that moves; solids collide when one is dynamic.
INSTANTIATE_TEST_SUITE_P(
    AllPairings, PairingTest,
    ::testing::Values(Pairing{Kind::Static, false, Kind::Static, false, "none"},
                      Pairing{Kind::Static, true, Kind::Static, false, "none"},
                      Pairing{Kind::Static, true, Kind::Static, true, "none"},
                      Pairing{Kind::Static, false, Kind::Kinematic, false, "none"},
                      Pairing{Kind::Static, true, Kind::Kinematic, false, "trigger"},
                      Pairing{Kind::Static, false, Kind::Kinematic, true, "trigger"},
                      Pairing{Kind::Static, true, Kind::Kinematic, true, "trigger"},
                      Pairing{Kind::Static, false, Kind::Dynamic, false, "collision"},
                      Pairing{Kind::Static, true, Kind::Dynamic, false, "trigger"},
                      Pairing{Kind::Static, false, Kind::Dynamic, true, "trigger"},
                      Pairing{Kind::Static, true, Kind::Dynamic, true, "trigger"},
                      Pairing{Kind::Kinematic, false, Kind::Kinematic, false, "none"},
                      Pairing{Kind::Kinematic, true, Kind::Kinematic, false, "trigger"},
                      Pairing{Kind::Kinematic, true, Kind::Kinematic, true, "trigger"},
                      Pairing{Kind::Kinematic, false, Kind::Dynamic, false, "collision"},
                      Pairing{Kind::Kinematic, true, Kind::Dynamic, false, "trigger"},
                      Pairing{Kind::Kinematic, false, Kind::Dynamic, true, "trigger"},
                      Pairing{Kind::Dynamic, false, Kind::Kinematic, false, "collision"},
                      Pairing{Kind::Dynamic, true, Kind::Kinematic, false, "trigger"},
                      Pairing{Kind::Dynamic, false, Kind::Dynamic, false, "collision"},
                      Pairing{Kind::Dynamic, true, Kind::Dynamic, false, "trigger"},
                      Pairing{Kind::Dynamic, true, Kind::Dynamic, true, "trigger"}));

// ---- exact steps ----

TEST(ContactTiming, ASlowKinematicBodyEntersAndLeavesAThinTriggerOnTheRightSteps) {
    Engine engine;
    MakeBox({"Gate", {0, 0, 0}, {2.0f, 2.0f, 0.05f}, Kind::Static, true});
    // The odd start keeps the car off the exact limit of 0.275, which is half of 0.05 plus half of
    // 0.5. At step 2 it is at -0.2795, still outside by 0.0045, so rounding cannot shift the
    // expected steps.
    SceneObject* car = MakeBox({"Car", {0, 0, -0.2995f}, Vec3(0.5f), Kind::Kinematic, false});
    // Overlap while |z| < 0.275: from z = -0.2695 (step 3) to z = 0.2705 (step 57).
    car->AddComponent<StepMover>()->place = [](long long step) { return Vec3(0, 0, -0.2995f + 0.01f * float(step)); };
    Steps(engine, 70);
    const ContactLog& log = LogOf(car);
    ASSERT_EQ(log.Count("trigger+"), 1);
    ASSERT_EQ(log.Count("trigger-"), 1);
    EXPECT_EQ(log.StepOf("trigger+"), 3);
    // Step 58 is the first without overlap, at z = 0.2805; the exit belongs to that step and not
    // to a later one.
    EXPECT_EQ(log.StepOf("trigger-"), 58);
}

TEST(ContactTiming, NoLateExitAfterAFallingBoxLeavesATrigger) {
    Engine engine;
    SceneObject* zone = MakeBox({"Zone", {0, 0, 0}, {4.0f, 1.0f, 4.0f}, Kind::Static, true});
    SceneObject* box = MakeBox({"Box", {0, 0, 0}, Vec3(0.2f), Kind::Dynamic, false, true});
    // Falls from rest: the bottom face (at y - 0.1) clears the zone's bottom (y = -0.5) once y < -0.6.
    std::vector<float> heights;
    // Notes the box's height at each step, so the expected exit is taken from the real fall and
    // not from a formula.
    struct Recorder : Behaviour {
        std::vector<float>* out;
        void OnPhysicsStep() override { out->push_back(GetTransform().Position().y); }
    };
    box->AddComponent<Recorder>()->out = &heights;
    Steps(engine, 40);
    const ContactLog& log = LogOf(zone);
    ASSERT_EQ(log.Count("trigger+"), 1);
    ASSERT_EQ(log.Count("trigger-"), 1);
    // The position seen in the step's hooks is the previous step's result.
    long long firstOutside = -1;
    // heights[0] is the starting position, seen before anything moved. heights[i] is therefore the
    // result of step i, and the index can be compared directly with the step number in the log.
    for (size_t i = 1; i < heights.size(); ++i) {
        if (heights[i] < -0.6f) {
            firstOutside = static_cast<long long>(i);  // the step before this one left it there
            break;
        }
    }
    ASSERT_GT(firstOutside, 0);
    EXPECT_EQ(log.StepOf("trigger-"), firstOutside);
}

// The phases run from 0 to just under 0.2, the car's travel in one step, so the part is met at
// different points of a step.
struct Crossing {
    float phase;  // where the car starts within one step's travel
};

class TunnellingTest : public ::testing::TestWithParam<Crossing> {};

// The car drives 0.2 units a step; a road part of 0.3 units depth is never jumped over, whatever the phase.
TEST_P(TunnellingTest, AFastCarThroughAThinRoadPartStillReports) {
    Engine engine;
    SceneObject* part = MakeBox({"RoadPart", {0, 0, 5.0f}, {1.0f, 0.3f, 0.3f}, Kind::Static, true});
    // Part and car together are 0.32 deep. At 0.2 a step that is 1.6 steps of overlap, so one or
    // two steps see it depending on the phase.
    SceneObject* car = MakeBox({"Car", {0, 0, 0}, {1.0f, 0.3f, 0.02f}, Kind::Kinematic, true});
    float phase = GetParam().phase;
    car->AddComponent<StepMover>()->place = [phase](long long step) { return Vec3(0, 0, phase + 0.2f * float(step)); };
    Steps(engine, 40);
    for (SceneObject* side : {part, car}) {
        SCOPED_TRACE(side->Name());
        EXPECT_EQ(LogOf(side).Count("trigger+"), 1);
        EXPECT_EQ(LogOf(side).Count("trigger-"), 1);
    }
    // The overlap lasts one or two steps; even one step gives an enter and then an exit.
    long long span = LogOf(car).StepOf("trigger-") - LogOf(car).StepOf("trigger+");
    EXPECT_GE(span, 1);
    EXPECT_LE(span, 2);
}

INSTANTIATE_TEST_SUITE_P(Phases, TunnellingTest,
                         ::testing::Values(Crossing{0.0f}, Crossing{0.03f}, Crossing{0.07f}, Crossing{0.11f},
                                           Crossing{0.15f}, Crossing{0.19f}));

// A paper-thin car and a paper-thin gate: at 0.2 units a step most phases never see them overlap,
// yet the crossing begins and ends within one step and both are told, enter first.
TEST(ContactTiming, AnOverlapThatBeginsAndEndsWithinOneStepIsStillReported) {
    // Gate and car overlap while the centres are less than 0.035 apart. With phase 0 the car stops
    // at exactly 5.0 and is seen inside; with 0.1 it goes from 4.9 to 5.1, and the crossing has to
    // be found from the movement between the two.
    for (float phase : {0.0f, 0.01f, 0.05f, 0.1f, 0.15f, 0.17f}) {
        SCOPED_TRACE(phase);
        Engine engine;
        SceneObject* gate = MakeBox({"Gate", {0, 0, 5.0f}, {1.0f, 1.0f, 0.05f}, Kind::Static, true});
        SceneObject* car = MakeBox({"Car", {0, 0, phase}, {1.0f, 1.0f, 0.02f}, Kind::Kinematic, false});
        car->AddComponent<StepMover>()->place = [phase](long long step) { return Vec3(0, 0, phase + 0.2f * float(step)); };
        Steps(engine, 40);
        for (SceneObject* side : {gate, car}) {
            SCOPED_TRACE(side->Name());
            const ContactLog& log = LogOf(side);
            // Exactly two events, checked before the list is indexed.
            ASSERT_EQ(log.events.size(), 2u);
            EXPECT_EQ(log.events[0].what, "trigger+");
            EXPECT_EQ(log.events[1].what, "trigger-");
            // A difference of 0 means the car went in and out within one step; 1 means a step
            // ended with the two overlapping.
            EXPECT_LE(log.events[1].step - log.events[0].step, 1);
        }
    }
}

TEST(ContactTiming, AKinematicBodyPlacedFarAwayDoesNotSweepThroughWhatLiesBetween) {
    Engine engine;
    SceneObject* gate = MakeBox({"Gate", {0, 0, 5.0f}, {1.0f, 1.0f, 0.05f}, Kind::Static, true});
    SceneObject* car = MakeBox({"Car", {0, 0, 0}, {1.0f, 1.0f, 0.02f}, Kind::Kinematic, false});
    Steps(engine, 2);
    // The gate at z = 5 lies on the straight line of this jump. A car driving 0.2 a step does
    // report what it crosses, but a jump of 50 counts as a new placement, not as travel.
    car->GetTransform().SetPosition(Vec3(0, 0, 50.0f));
    Steps(engine, 2);
    EXPECT_EQ(LogOf(gate).events.size(), 0u);
}

// ---- who is told ----

TEST(ContactDelivery, TheBodyObjectHearsOfItsChildCollidersAndTheChildToo) {
    Engine engine;
    SceneObject* car = SceneObject::Create("Car");
    // The car has a body and a log but no collider, so whatever its log receives must have come
    // from the bumper below it.
    car->AddComponent<RigidBody>(RigidBodySettings{1.0f, true, false});
    car->AddComponent<ContactLog>();
    SceneObject* bumper = SceneObject::Create("Bumper", &car->GetTransform());
    bumper->GetTransform().SetLocalPosition(Vec3(0, 0, 1.0f));
    bumper->AddComponent<BoxCollider>(Vec3(0.5f));
    bumper->AddComponent<ContactLog>();
    // At z = 1 the diamond lies inside the bumper and nowhere near the car's own origin.
    SceneObject* diamond = MakeBox({"Diamond", {0, 0, 1.0f}, Vec3(0.3f), Kind::Static, true});
    Steps(engine, 2);
    EXPECT_EQ(LogOf(car).Count("trigger+"), 1);
    EXPECT_EQ(LogOf(bumper).Count("trigger+"), 1);
    ASSERT_EQ(LogOf(diamond).Count("trigger+"), 1);
    EXPECT_EQ(LogOf(diamond).events[0].other, "Bumper") << "the other side is the collider's own object";
    EXPECT_EQ(bumper->GetComponent<Collider>()->AttachedRigidBody(), car->GetComponent<RigidBody>());
}

TEST(ContactDelivery, ACollisionCarriesPointsNormalAndImpactVelocity) {
    Engine engine;
    SceneObject* ground = MakeBox({"Ground", {0, -0.5f, 0}, {10.0f, 1.0f, 10.0f}, Kind::Static, false});
    SceneObject* box = MakeBox({"Box", {0, 2.0f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    Steps(engine, 60);
    ASSERT_GE(LogOf(box).collisions.size(), 1u);
    // The first collision is the landing, so its velocity is that of the impact and not of a later
    // touch.
    const Collision& hit = LogOf(box).collisions.front();
    EXPECT_EQ(hit.sceneObject, ground);
    EXPECT_EQ(hit.thisCollider, box->GetComponent<Collider>());
    // The ground has a collider but no body, so there is none to name; seen from the ground, the
    // box's body is given.
    EXPECT_EQ(hit.rigidBody, nullptr);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f) << "the normal points from the ground to the box";
    for (const ContactPoint& p : hit.contacts) EXPECT_NEAR(p.point.y, 0.0f, 0.1f);
    // Fallen about 1.75 units: sqrt(2 g h) ≈ 5.9 units a second, the ground coming up at the box.
    EXPECT_NEAR(hit.relativeVelocity.y, 5.9f, 0.4f);
    // The same impact told from the other side: the normal and the velocity change sign, because
    // both are relative to the one being told.
    const Collision& seenByGround = LogOf(ground).collisions.front();
    EXPECT_NEAR(seenByGround.normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(seenByGround.relativeVelocity.y, -5.9f, 0.4f);
    EXPECT_EQ(seenByGround.rigidBody, box->GetComponent<RigidBody>());
    EXPECT_EQ(LogOf(box).Count("collision-"), 0) << "a box at rest stays in contact";
}

TEST(ContactDelivery, ABoxThrownOffTheGroundLeavesItWithoutDelay) {
    Engine engine;
    SceneObject* ground = MakeBox({"Ground", {0, -0.5f, 0}, {10.0f, 1.0f, 10.0f}, Kind::Static});
    SceneObject* box = MakeBox({"Box", {0, 0.25f, 0}, Vec3(0.5f), Kind::Dynamic, false, true});
    Steps(engine, 30);
    ASSERT_EQ(LogOf(box).Count("collision+"), 1);
    // Taken before the throw, so the difference below is the number of steps the parting took.
    long long thrown = StepCount(engine);
    // Bullet by default keeps a contact point until the surfaces are 0.02 apart. The first step
    // already lifts the box by 0.08, so no old point has a reason to stay.
    box->GetComponent<RigidBody>()->SetVelocity(Vec3(0, 4.0f, 0));  // 0.08 units up per step
    Steps(engine, 10);
    ASSERT_EQ(LogOf(ground).Count("collision-"), 1);
    EXPECT_LE(LogOf(ground).StepOf("collision-") - thrown, 2) << "parted within a step or two, not many steps later";
}

TEST(ContactDelivery, ACollisionOnAChildColliderReachesTheBodyWithThatCollider) {
    Engine engine;
    MakeBox({"Ground", {0, -0.5f, 0}, {10.0f, 1.0f, 10.0f}, Kind::Static});
    SceneObject* cart = SceneObject::Create("Cart");
    cart->GetTransform().SetPosition(Vec3(0, 1.0f, 0));
    cart->AddComponent<RigidBody>();
    cart->AddComponent<ContactLog>();
    SceneObject* wheel = SceneObject::Create("Wheel", &cart->GetTransform());
    wheel->GetTransform().SetLocalPosition(Vec3(0, -0.5f, 0));
    // The cart's one collider. Its centre starts at y = 0.5 and its lowest point at 0.25, so the
    // cart falls a quarter of a unit and then stands on the wheel.
    auto* wheelCollider = wheel->AddComponent<SphereCollider>(0.25f);
    Steps(engine, 40);
    ASSERT_FALSE(LogOf(cart).collisions.empty());
    const Collision& c = LogOf(cart).collisions.front();
    EXPECT_EQ(c.thisCollider, wheelCollider);
    EXPECT_EQ(c.sceneObject->Name(), "Ground");
    EXPECT_NEAR(wheel->GetTransform().Position().y, 0.25f, 0.03f) << "the wheel carries the cart";
}

TEST(ContactDelivery, EventsComeInTheCreationOrderOfTheColliders) {
    Engine engine;
    std::vector<std::string> order;
    std::vector<SceneObject*> gates;
    // All three gates are in the same place, so the car enters them in the same step and their
    // position gives no order; what remains is the order of creation.
    for (const char* name : {"G1", "G2", "G3"}) {
        SceneObject* g = MakeBox({name, {0, 0, 0}, Vec3(1.0f), Kind::Static, true});
        // order is shared by reference and collects from all gates, while name is copied because
        // the loop variable changes.
        LogOf(g).react = [&order, name](const ContactEvent& e, Collider*) { order.push_back(std::string(name) + e.what); };
        gates.push_back(g);
    }
    MakeBox({"Car", {0, 0, 0}, Vec3(0.5f), Kind::Kinematic, false});
    Steps(engine, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"G1trigger+", "G2trigger+", "G3trigger+"}));
}

// ---- changes inside callbacks ----

TEST(ContactChanges, RemovingAnObjectInItsOwnCallbackIsSafeAndEndsItsContacts) {
    Engine engine;
    SceneObject* car = MakeBox({"Car", {0, 0, -2.0f}, Vec3(0.5f), Kind::Kinematic, true});
    // The car keeps driving through the place where the diamond was, so an exit would be recorded
    // if the contact had outlived it.
    car->AddComponent<StepMover>()->place = [](long long step) { return Vec3(0, 0, -2.0f + 0.1f * float(step)); };
    SceneObject* diamond = MakeBox({"Diamond", {0, 0, 0}, Vec3(0.3f), Kind::Static, true});
    LogOf(diamond).react = [diamond](const ContactEvent&, Collider*) { Destroy(diamond); };
    // Turns false once the object is gone, so the test can ask about the diamond without touching
    // a pointer that may have been freed.
    Ref<SceneObject> watch(diamond);
    Steps(engine, 60);
    EXPECT_FALSE(watch);
    EXPECT_EQ(LogOf(car).Count("trigger+"), 1);
    EXPECT_EQ(LogOf(car).Count("trigger-"), 0) << "a removed collider takes its contacts with it";
}

TEST(ContactChanges, AColliderRemovedByAnEarlierCallbackOfTheSameStepIsNotReported) {
    Engine engine;
    SceneObject* car = MakeBox({"Car", {0, 0, 0}, Vec3(1.0f), Kind::Kinematic, true});
    // Both diamonds lie inside the car from the first step. First is created before Second, so its
    // event is delivered first and its callback runs while Second's is still waiting.
    SceneObject* first = MakeBox({"First", {0, 0, 0}, Vec3(0.3f), Kind::Static, true});
    SceneObject* second = MakeBox({"Second", {0, 0, 0.2f}, Vec3(0.3f), Kind::Static, true});
    // The first diamond's pickup clears the second one (like a magnet would).
    LogOf(first).react = [second](const ContactEvent&, Collider*) { Destroy(second); };
    // Counted outside the object, as Second's own log is gone when the test looks.
    int secondHeard = 0;
    LogOf(second).react = [&secondHeard](const ContactEvent&, Collider*) { ++secondHeard; };
    Steps(engine, 3);
    ASSERT_EQ(LogOf(car).Count("trigger+"), 1);
    EXPECT_EQ(LogOf(car).events[0].other, "First");
    EXPECT_EQ(secondHeard, 0);
}

TEST(ContactChanges, RemovingTheOtherSideOrItselfMidCallbackDoesNotCrash) {
    Engine engine;
    SceneObject* car = MakeBox({"Car", {0, 0, 0}, Vec3(1.0f), Kind::Kinematic, false});
    std::vector<SceneObject*> walls;
    // The walls are 0.1 apart and all overlap the car, so four contacts begin in the same step.
    for (int i = 0; i < 4; ++i) walls.push_back(MakeBox({"Wall" + std::to_string(i), {0, 0, 0.1f * i}, Vec3(0.5f), Kind::Static, true}));
    // Every wall removes the car and itself: later events of the step must not touch freed objects.
    std::vector<int> heard(walls.size(), 0);
    for (size_t i = 0; i < walls.size(); ++i) {
        SceneObject* w = walls[i];
        LogOf(w).react = [w, car, &heard, i](const ContactEvent&, Collider*) {
            ++heard[i];
            Destroy(car);
            Destroy(w);
        };
    }
    Steps(engine, 5);
    // The first wall removes the car, which is one side of each remaining contact, so the other
    // three walls hear nothing. Neither do they in the four steps after that.
    EXPECT_EQ(heard, (std::vector<int>{1, 0, 0, 0}));
}

TEST(ContactChanges, DeactivatingOrDisablingEndsTheContactForTheOtherSide) {
    struct Case {
        const char* name;
        std::function<void(SceneObject*)> stop;
    };
    const Case cases[] = {
        {"deactivated", [](SceneObject* o) { o->SetActive(false); }},
        {"collider disabled", [](SceneObject* o) { o->GetComponent<Collider>()->SetEnabled(false); }},
        {"parent deactivated",
         [](SceneObject* o) { o->GetTransform().Parent()->Owner().SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        // Present in all cases so the scene is the same, though only the last case switches it
        // off.
        SceneObject* holder = SceneObject::Create("Holder");
        SceneObject* pad = MakeBox({"Pad", {0, 0, 0}, Vec3(1.0f), Kind::Static, true});
        pad->GetTransform().SetParent(&holder->GetTransform());
        SceneObject* car = MakeBox({"Car", {0, 0, 0}, Vec3(0.5f), Kind::Kinematic, false});
        Steps(engine, 2);
        ASSERT_EQ(LogOf(car).Count("trigger+"), 1);
        c.stop(pad);
        // The exit belongs to the first step after the change, step 3. The second step here would
        // expose an exit that is told twice.
        Steps(engine, 2);
        EXPECT_EQ(LogOf(car).Count("trigger-"), 1);
        EXPECT_EQ(LogOf(car).StepOf("trigger-"), 3);
    }
}

TEST(ContactChanges, AThrownCarTurnsItsTriggerContactIntoACollision) {
    Engine engine;
    SceneObject* ground = MakeBox({"Ground", {0, -0.5f, 0}, {10.0f, 1.0f, 40.0f}, Kind::Static, false});
    SceneObject* obstacle = MakeBox({"Obstacle", {0, 0.5f, 2.0f}, Vec3(1.0f), Kind::Static, false});
    SceneObject* car = MakeBox({"Car", {0, 0.5f, -1.0f}, Vec3(1.0f), Kind::Kinematic, true, true});
    auto* mover = car->AddComponent<StepMover>();
    // 0.2 a step is 10 units a second. The car's front meets the obstacle's face at z = 1.5 when
    // its centre reaches z = 1, which is step 10, so the throw happens around then.
    mover->place = [](long long step) { return Vec3(0, 0.5f, -1.0f + 0.2f * float(step)); };
    Vec3 velocityAfterThrow(0.0f);
    LogOf(obstacle).react = [&](const ContactEvent& e, Collider*) {
        // react is called for each event in this log, so without this check the exit or a later
        // collision would throw the car again.
        if (e.what != "trigger+") return;
        // Without this the mover would go on placing the car and override its flight.
        mover->place = nullptr;
        auto* body = car->GetComponent<RigidBody>();
        // This has to come before the push, because a kinematic body ignores forces.
        body->SetIsKinematic(false);
        body->SetConstraints(RigidBodyConstraints::None);
        car->GetComponent<Collider>()->SetIsTrigger(false);
        body->AddForce(Vec3(0, 3, 2), ForceMode::Impulse);
        // Read straight after the push with no step in between, so the impulse must act on the
        // velocity at once. With the drive's 10 units a second kept, z would read about 12 instead
        // of 2.
        velocityAfterThrow = body->Velocity();
    };
    Steps(engine, 100);
    EXPECT_EQ(LogOf(obstacle).Count("trigger+"), 1);
    EXPECT_NEAR(velocityAfterThrow.y, 3.0f, 1e-4f) << "the drive's own speed is not kept";
    EXPECT_NEAR(velocityAfterThrow.z, 2.0f, 1e-4f);
    EXPECT_GE(LogOf(ground).Count("collision+"), 1) << "the car lands";
    // A car lying on the ground has its centre near 0.5, on top of the obstacle near 1.5, so the
    // limit tells the two apart.
    EXPECT_LT(car->GetTransform().Position().y, 1.2f);
}

TEST(ContactChanges, ALooseCopyMadeInACallbackFliesAsItsOwnBody) {
    Engine engine;
    MakeBox({"Ground", {0, -0.5f, 0}, {20.0f, 1.0f, 80.0f}, Kind::Static, false});
    SceneObject* car = MakeBox({"Car", {0, 0.5f, 0}, Vec3(1.0f), Kind::Kinematic, true});
    SceneObject* part = SceneObject::Create("Door", &car->GetTransform());
    part->GetTransform().SetLocalPosition(Vec3(0.6f, 0.3f, 0));
    auto cube = std::make_shared<Mesh>();
    // The three low bits of i choose the signs, which gives the eight corners of a cube 0.4 wide:
    // i = 5 is (0.2, -0.2, 0.2).
    for (int i = 0; i < 8; ++i) cube->vertices.push_back(Vec3(i & 1 ? 0.2f : -0.2f, i & 2 ? 0.2f : -0.2f, i & 4 ? 0.2f : -0.2f));
    // The copy: a mesh collider made on the car, moved out, then given a body and a push.
    SceneObject* copy = SceneObject::Create("DoorSimulakrum", &car->GetTransform());
    auto* collider = copy->AddComponent<MeshCollider>(cube);
    PhysicsMaterial bouncy;
    bouncy.bounciness = 0.5f;
    collider->SetMaterial(bouncy);
    copy->GetTransform().SetPosition(part->GetTransform().Position());
    copy->GetTransform().SetParent(nullptr, true);
    // The collider was made under the car, which has a body of its own. Once the copy is out and
    // has a body too, the collider must belong to that one, and the check below expects it without
    // waiting for a step.
    auto* body = copy->AddComponent<RigidBody>();
    // For a mass of 1 this is 15 units a second, or 7.5 units in the 25 steps. The limit of 5
    // below leaves room for slowing on the ground.
    body->AddForce(Vec3(0, 1, 15), ForceMode::Impulse);
    EXPECT_EQ(collider->AttachedRigidBody(), body);
    Steps(engine, 25);
    Vec3 p = copy->GetTransform().Position();
    EXPECT_GT(p.z, 5.0f) << "pushed along the track";
    EXPECT_LT(p.y, 1.0f) << "and falling";
    EXPECT_NEAR(car->GetTransform().Position().z, 0.0f, 1e-6f) << "the car is not pushed by its old part";
}

}  // namespace
