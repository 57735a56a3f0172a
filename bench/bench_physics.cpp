// Physics scenes stepped through the engine's physics layer and, built the same way, directly on
// Bullet. The level scene is a crowded one: a kinematic car with 12 child colliders and a trigger,
// 10 trailing cars of 12 parts, 60 static triggers along the road, 40 loose parts (convex hulls)
// and 4 ragdolls on a ground. The game scene is as light as a level of the game is for physics: a
// car and 4 trailing cars, each a kinematic body with one trigger and no solid part, 80 kerbs along
// the road, 30 pickups and 4 obstacles (static triggers) that slide every step. Our side includes
// syncing transforms, exact trigger tests and contact delivery; Bullet's side refreshes the
// bounds of what the game moves by hand, as a game on Bullet alone must, and in the game scene
// keeps its static objects asleep so that its own refresh passes them by.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "engine/engine.h"
#include "engine/physics/world.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace {

// At kDt this is 20 simulated seconds. A car moves 0.2 a step, so the front one ends at z = 200,
// still on the ground box, which reaches z = 300. Both MicrosPerStep and the items count divide by
// this number.
constexpr int kSteps = 1000;
constexpr float kDt = 0.02f;

// Both scene classes read the same layout, so a count changed here changes both sides together.
// The constants below fill it by position, so a field added or moved in the middle shifts their
// numbers.
struct Layout {
    int trailingCars;
    int partsPerCar;   // solid parts under each car; none: each car carries a trigger of its own
    int triggers;      // static, along the road
    int looseParts;
    int ragdolls;
    int kerbs;         // static solids beside the road
    int sliders;       // static triggers the game moves every step
    // Bullet alone set up as one who knows it would: static objects asleep, so that its own bounds
    // refresh passes them by, and those the game moves refreshed by hand.
    bool staticsAsleep;
};
// Eleven cars in all, the front one and ten behind, with 11 * 12 = 132 solid parts. Only the front
// car gets a trigger here.
constexpr Layout kLevelScene{10, 12, 60, 40, 4, 0, 0, false};
constexpr Layout kGameScene{4, 0, 30, 0, 0, 80, 4, true};

// Four columns across x, three rows up y, and a z that steps once every eight parts. The integer
// divisions do the grouping: part 9 gives x = -0.45 + 0.3 = -0.15, y = 0.2 + 0.6 = 0.8, z = -0.3 +
// 0.3 = 0.
Vec3 PartOffset(int i) { return Vec3(-0.45f + 0.3f * float(i % 4), 0.2f + 0.3f * float((i / 4) % 3), -0.3f + 0.3f * float(i / 8)); }
// The triggers cycle through x = -1, 0 and 1. With 60 of them the last stands at z = 3 + 3.3 * 59
// = 197.7, just short of where the front car ends, so the cars keep meeting triggers for the whole
// run.
Vec3 TriggerPlace(int i) { return Vec3(float(i % 3) - 1.0f, 0.25f, 3.0f + 3.3f * float(i)); }
// The remainders by 5 and by 8 repeat together only after 40 parts, so the level scene's 40 parts
// each have their own x and z, and none starts inside another.
Vec3 LoosePartPlace(int i) { return Vec3(-2.0f + float(i % 5), 1.0f + 0.6f * float(i / 10), 2.0f + 1.5f * float(i % 8)); }
Vec3 RagdollPlace(int i) { return Vec3(-3.0f + 2.0f * float(i), 0.2f, 8.0f); }
// The place comes from the step number and is not added up, so both sides put the cars at
// identical places. Car 2 at step 100 stands at z = 20 - 5 = 15.
Vec3 CarPlace(int car, long long step) { return Vec3(0, 0.35f, 0.2f * float(step) - 2.5f * float(car)); }
// Even numbers go left and odd ones right, in pairs 2.5 apart: kerb 5 stands at x = 2.5, z = 5. A
// kerb is 2 long, which leaves gaps of 0.5.
Vec3 KerbPlace(int i) { return Vec3(i % 2 ? 2.5f : -2.5f, 0.2f, 2.5f * float(i / 2)); }
// A swing of 1.5 to either side, once in about 126 steps, with i as the phase so that the sliders
// do not move in unison.
Vec3 SliderPlace(int i, long long step) {
    return Vec3(1.5f * std::sin(0.05f * float(step) + float(i)), 0.5f, 20.0f + 40.0f * float(i));
}

// The three low bits of i choose the sign on x, y and z: i = 5 is binary 101 and gives (+half,
// -half, +half).
std::vector<Vec3> CubeCorners(float half) {
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back(Vec3(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half));
    return v;
}

// Seeding afresh for each part makes the push depend on i alone, so both scenes throw part i the
// same way whatever drew random numbers before. It also resets the shared generator for whoever
// draws next.
Vec3 LoosePartPush(int i) {
    Random::Seed(static_cast<uint64_t>(100 + i));
    return Random::OnUnitSphere() + Vec3(0, 0, 2.0f * Random::Range(5.0f, 10.0f));
}

// ---- through our layer ----

struct Counter : Behaviour {
    // Points at the scene's total and must be set before the first contact arrives, since the
    // handlers write through it unchecked.
    int* count = nullptr;
    void OnTriggerContact(Collider&) override { ++*count; }
    void OnCollisionContact(Collision&) override { ++*count; }
};

// The engine holds the objects, and this class keeps plain pointers to those it moves. Step calls
// the physics world directly, so the rest of an engine frame stays out of the measured time.
class OurScene {
public:
    explicit OurScene(const Layout& layout) : engine_(EngineSettings{1}) {
        SceneObject* ground = SceneObject::Create("Ground");
        ground->GetTransform().SetPosition(Vec3(0, -0.5f, 100.0f));
        // Full sizes here, half sizes in RawScene: 20 x 1 x 400 matches its (10, 0.5, 200).
        // Centred at y = -0.5, the top lies at y = 0.
        ground->AddComponent<BoxCollider>(Vec3(20.0f, 1.0f, 400.0f));
        // Counts up to and including trailingCars, because car 0 is the front car.
        for (int c = 0; c <= layout.trailingCars; ++c) {
            SceneObject* car = SceneObject::Create(c == 0 ? "Car" : "NextCar");
            car->GetTransform().SetPosition(CarPlace(c, 0));
            car->AddComponent<RigidBody>(RigidBodySettings{1.0f, true});
            // The front car has a trigger in either scene; the trailing ones get it only when they
            // have no parts. That makes one car trigger in the level scene and five in the game
            // scene.
            if (c == 0 || layout.partsPerCar == 0) {
                car->AddComponent<BoxCollider>(Vec3(1.2f, 0.7f, 1.0f))->SetIsTrigger(true);
                car->AddComponent<Counter>()->count = &contacts_;
            }
            for (int p = 0; p < layout.partsPerCar; ++p) {
                // Parts are children without a body of their own, so Step need only place the car
                // for all twelve to move with it.
                SceneObject* part = SceneObject::Create("Part", &car->GetTransform());
                part->GetTransform().SetLocalPosition(PartOffset(p));
                part->AddComponent<BoxCollider>(Vec3(0.28f));
            }
            cars_.push_back(car);
        }
        for (int i = 0; i < layout.triggers; ++i) {
            SceneObject* t = SceneObject::Create("RoadPart");
            t->GetTransform().SetPosition(TriggerPlace(i));
            t->AddComponent<BoxCollider>(Vec3(0.5f))->SetIsTrigger(true);
            t->AddComponent<Counter>()->count = &contacts_;
        }
        for (int i = 0; i < layout.kerbs; ++i) {
            SceneObject* k = SceneObject::Create("Kerb");
            k->GetTransform().SetPosition(KerbPlace(i));
            k->AddComponent<BoxCollider>(Vec3(0.4f, 0.4f, 2.0f));
        }
        for (int i = 0; i < layout.sliders; ++i) {
            SceneObject* o = SceneObject::Create("Slider");
            o->GetTransform().SetPosition(SliderPlace(i, 0));
            o->AddComponent<BoxCollider>(Vec3(1.0f))->SetIsTrigger(true);
            sliders_.push_back(o);
        }
        auto cube = std::make_shared<Mesh>();
        cube->vertices = CubeCorners(0.2f);
        PhysicsMaterial bouncy;
        bouncy.bounciness = 0.5f;
        for (int i = 0; i < layout.looseParts; ++i) {
            SceneObject* o = SceneObject::Create("PartSimulakrum");
            o->GetTransform().SetPosition(LoosePartPlace(i));
            o->AddComponent<MeshCollider>(cube)->SetMaterial(bouncy);
            o->AddComponent<RigidBody>()->AddForce(LoosePartPush(i), ForceMode::Impulse);
        }
        for (int i = 0; i < layout.ragdolls; ++i) {
            SceneObject* root = SceneObject::Create("Ragdoll");
            root->GetTransform().SetPosition(RagdollPlace(i));
            RagdollBuilder::Build(*root);
            // The same impulse that RawScene gives each of its limbs; the two must be changed
            // together.
            for (RigidBody* b : root->GetComponentsInChildren<RigidBody>()) b->AddForce(Vec3(0, 15, 30), ForceMode::Impulse);
        }
        world_ = &engine_.System<PhysicsWorld>();
        engine_.RunFrame(0.0);  // starts the behaviours, no physics step yet
    }

    // The counter goes up first, since the constructor has already placed everything for step 0.
    // Transforms are set before the physics step, so the cost of carrying them over falls inside
    // the measurement.
    void Step() {
        ++step_;
        for (size_t c = 0; c < cars_.size(); ++c) cars_[c]->GetTransform().SetPosition(CarPlace(int(c), step_));
        for (size_t i = 0; i < sliders_.size(); ++i) sliders_[i]->GetTransform().SetPosition(SliderPlace(int(i), step_));
        world_->PhysicsStep(kDt);
    }
    int Contacts() const { return contacts_; }

private:
    Engine engine_;
    PhysicsWorld* world_ = nullptr;
    std::vector<SceneObject*> cars_;
    std::vector<SceneObject*> sliders_;
    long long step_ = 0;
    int contacts_ = 0;
};

// ---- the same on Bullet alone ----

class RawScene {
public:
    // Builds the layout in the same order and at the same places as OurScene, with every size
    // halved because Bullet's boxes take half extents. A change to a shape or a place in one
    // constructor has to be made in the other.
    explicit RawScene(const Layout& layout) : staticsAsleep_(layout.staticsAsleep) {
        config_ = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
        broadphase_ = std::make_unique<btDbvtBroadphase>();
        solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
        world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
        world_->setGravity(btVector3(0, -9.81f, 0));
        // Bullet now refreshes the bounds of active objects only. Sleeping objects that are moved,
        // the sliders, therefore need updateSingleAabb in Step, or the broadphase would go on
        // looking for them at their old places.
        if (staticsAsleep_) world_->setForceUpdateAllAabbs(false);

        AddStatic(Box(Vec3(10.0f, 0.5f, 200.0f)), Vec3(0, -0.5f, 100.0f), false);
        for (int c = 0; c <= layout.trailingCars; ++c) {
            if (layout.partsPerCar == 0) {
                // Nothing solid: the car is its trigger.
                cars_.push_back(AddKinematicTrigger(Box(Vec3(0.6f, 0.35f, 0.5f)), CarPlace(c, 0)));
                continue;
            }
            // One compound per car stands for the car with its child colliders. A compound does
            // not own its children, so shapes_ holds both; the vector may grow meanwhile, as that
            // moves the owning pointers and not the shapes.
            auto* compound = new btCompoundShape();
            shapes_.emplace_back(compound);
            for (int p = 0; p < layout.partsPerCar; ++p) {
                compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(PartOffset(p))), Box(Vec3(0.14f)));
            }
            btRigidBody* body = AddBody(compound, 0.0f, CarPlace(c, 0));
            // Zero mass has made the body static, and this flag marks it as one the game moves.
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Adding a static body to the world puts it to sleep. Kept awake instead, the car has
            // its bounds refreshed and is tested against sleeping or static objects.
            body->setActivationState(DISABLE_DEACTIVATION);
            cars_.push_back(body);
        }
        // The compound is solid as a whole, so the front car's trigger has to be an object of its
        // own. Without parts the car already is its trigger, and carTrigger_ stays null.
        if (layout.partsPerCar > 0) carTrigger_ = AddKinematicTrigger(Box(Vec3(0.6f, 0.35f, 0.5f)), CarPlace(0, 0));
        for (int i = 0; i < layout.triggers; ++i) AddStatic(Box(Vec3(0.25f)), TriggerPlace(i), true);
        for (int i = 0; i < layout.kerbs; ++i) AddStatic(Box(Vec3(0.2f, 0.2f, 1.0f)), KerbPlace(i), false);
        for (int i = 0; i < layout.sliders; ++i) sliders_.push_back(AddStatic(Box(Vec3(0.5f)), SliderPlace(i, 0), true));
        std::vector<btScalar> points;
        // Bullet adds its collision margin, 0.04 by default, outside a hull's points. Corners at
        // 0.16 thus give a surface at 0.2, the size of the other side's cube.
        for (const Vec3& v : CubeCorners(0.2f - 0.04f)) points.insert(points.end(), {v.x, v.y, v.z});
        for (int i = 0; i < layout.looseParts; ++i) {
            // The stride is three scalars because the points are packed without padding. The hull
            // copies them, so one local array serves all the parts.
            auto* hull = new btConvexHullShape(points.data(), 8, 3 * sizeof(btScalar));
            shapes_.emplace_back(hull);
            btRigidBody* body = AddBody(hull, 1.0f, LoosePartPlace(i));
            body->setRestitution(0.5f);
            body->applyCentralImpulse(ToBt(LoosePartPush(i)));
        }
        for (int i = 0; i < layout.ragdolls; ++i) AddRagdoll(RagdollPlace(i));
    }

    // The members that own constraints, bodies and objects are destroyed before world_, so the
    // world must let go of them while they still exist. Constraints go first, as they refer to
    // bodies. The objects are taken from the end, so a removal never disturbs an index still to be
    // visited.
    ~RawScene() {
        for (auto& c : constraints_) world_->removeConstraint(c.get());
        for (int i = world_->getNumCollisionObjects() - 1; i >= 0; --i) {
            world_->removeCollisionObject(world_->getCollisionObjectArray()[i]);
        }
    }

    void Step() {
        ++step_;
        for (size_t c = 0; c < cars_.size(); ++c) {
            cars_[c]->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(CarPlace(int(c), step_))));
        }
        // Has to follow the loop above, or the trigger would lag one step behind its car.
        if (carTrigger_) carTrigger_->setWorldTransform(cars_[0]->getWorldTransform());
        for (size_t i = 0; i < sliders_.size(); ++i) {
            sliders_[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(SliderPlace(int(i), step_))));
            world_->updateSingleAabb(sliders_[i]);
        }
        // With zero substeps allowed Bullet takes exactly one step of the given length, with no
        // leftover time carried over and no interpolation, which matches one PhysicsStep on the
        // other side.
        world_->stepSimulation(kDt, 0, kDt);
        // A bare game would read its dynamic bodies back and look at the touching manifolds.
        for (btRigidBody* b : dynamic_) {
            const btTransform& t = b->getWorldTransform();
            sink_ += t.getOrigin().x() + t.getRotation().w();
        }
        for (int i = 0; i < dispatcher_->getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
            for (int k = 0; k < m->getNumContacts(); ++k) {
                // A manifold can hold points that are near but still apart, with a positive
                // distance. The break counts a touching pair once however many points it has, and
                // it counts again on each step the touch lasts, unlike the contact beginnings of
                // OurScene.
                if (m->getContactPoint(k).getDistance() <= 0) {
                    ++touching_;
                    break;
                }
            }
        }
    }
    double Sink() const { return sink_ + touching_; }

private:
    static btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }

    // Takes half extents. The returned pointer is borrowed; shapes_ keeps the shape alive until
    // after the objects that use it are gone.
    btCollisionShape* Box(Vec3 half) {
        shapes_.emplace_back(new btBoxShape(ToBt(half)));
        return shapes_.back().get();
    }

    btCollisionObject* AddStatic(btCollisionShape* shape, Vec3 at, bool trigger) {
        auto* o = new btCollisionObject();
        objects_.emplace_back(o);
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(at)));
        // No contact response means that Bullet still finds the contacts but pushes nothing apart,
        // which is what makes the object a trigger.
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // Bullet skips a pair when both objects are inactive, so static objects cost nothing among
        // themselves, while a car, which is awake, is still tested against them.
        if (staticsAsleep_) o->setActivationState(ISLAND_SLEEPING);
        // Explicit groups, or Bullet's default filter keeps kinematic and static objects apart.
        world_->addCollisionObject(o, -1, -1);
        return o;
    }

    // Stays awake whatever staticsAsleep_ says, so the world refreshes its bounds by itself and
    // Step need not, as it must for the sliders.
    btCollisionObject* AddKinematicTrigger(btCollisionShape* shape, Vec3 at) {
        auto* o = new btCollisionObject();
        objects_.emplace_back(o);
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(at)));
        o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o->setActivationState(DISABLE_DEACTIVATION);
        world_->addCollisionObject(o, -1, -1);
        return o;
    }

    // Zero mass makes a body that no force moves and leaves its inertia at zero. Only bodies with
    // mass enter dynamic_, the list Step reads back.
    btRigidBody* AddBody(btCollisionShape* shape, float mass, Vec3 at, Quat rotation = Quat(1, 0, 0, 0)) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        // With no motion state given, the body takes its start from this transform. Bullet's
        // quaternion wants w last.
        info.m_startWorldTransform = btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), ToBt(at));
        auto* body = new btRigidBody(info);
        bodies_.emplace_back(body);
        world_->addRigidBody(body, -1, -1);
        if (mass > 0) dynamic_.push_back(body);
        return body;
    }

    // The same figure the ragdoll builder makes: six capsules, five cone-twist joints.
    void AddRagdoll(Vec3 at) {
        // The centre is measured from the figure's foot point, the anchor from the limb's own
        // centre, and the angles are in degrees. The torso leaves the last three at zero because
        // it is the body the others are joined to.
        struct Limb {
            Vec3 center;
            float radius, height, mass;
            Vec3 anchor;
            float swing, twist;
        };
        // The shares below add up to 0.9 (0.3 torso, three of 0.1, two of 0.15), so dividing by
        // 0.9 brings the whole figure to a mass of 20: torso 6.67, head and arms 2.22 each, legs
        // 3.33 each.
        const float total = 20.0f / 0.9f;
        const Limb torso{{0, 1.2f, 0}, 0.15f, 0.6f, 0.3f * total, {}, 0, 0};
        const Limb limbs[] = {
            {{0, 1.65f, 0}, 0.11f, 0.26f, 0.1f * total, {0, -0.13f, 0}, 30, 30},
            {{-0.23f, 1.2f, 0}, 0.06f, 0.6f, 0.1f * total, {0, 0.27f, 0}, 80, 30},
            {{0.23f, 1.2f, 0}, 0.06f, 0.6f, 0.1f * total, {0, 0.27f, 0}, 80, 30},
            {{-0.1f, 0.45f, 0}, 0.08f, 0.9f, 0.15f * total, {0, 0.43f, 0}, 50, 15},
            {{0.1f, 0.45f, 0}, 0.08f, 0.9f, 0.15f * total, {0, 0.43f, 0}, 50, 15},
        };
        auto make = [&](const Limb& l) {
            // Bullet's capsule height leaves out the two round ends, so they are taken off: the
            // torso gets 0.6 - 0.3 = 0.3. The lower bound of zero keeps a short, thick limb from a
            // negative height.
            auto* capsule = new btCapsuleShape(l.radius, std::max(l.height - 2 * l.radius, 0.0f));
            shapes_.emplace_back(capsule);
            btRigidBody* b = AddBody(capsule, l.mass, at + l.center);
            b->applyCentralImpulse(btVector3(0, 15, 30));
            return b;
        };
        btRigidBody* chest = make(torso);
        for (const Limb& l : limbs) {
            btRigidBody* limb = make(l);
            // A cone-twist joint twists about its frame's x axis, while the capsules lie along y.
            // Turning x onto y makes the twist run along the limb.
            btTransform frameA(shortestArcQuat(btVector3(1, 0, 0), btVector3(0, 1, 0)), ToBt(l.anchor));
            // The same joint frame seen from the chest, so the two halves agree at the start and
            // the joint does not pull. For the head the joint is at height 1.65 - 0.13 = 1.52,
            // which is 0.32 above the chest's centre.
            btTransform frameB = chest->getWorldTransform().inverse() * limb->getWorldTransform() * frameA;
            auto* joint = new btConeTwistConstraint(*limb, *chest, frameA, frameB);
            float d = 3.14159265f / 180.0f;
            joint->setLimit(l.swing * d, l.swing * d, l.twist * d);
            constraints_.emplace_back(joint);
            // The flag turns off collisions between the two joined bodies only; two limbs can
            // still strike each other.
            world_->addConstraint(joint, true);
        }
    }

    // The order of these members matters: each is destroyed before those declared above it, so the
    // world goes before the solver, broadphase and dispatcher it points to, and bodies go before
    // their shapes.
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints_;
    // Borrowed pointers: a car belongs to bodies_ when it has parts and to objects_ when it is
    // only a trigger.
    std::vector<btCollisionObject*> cars_;
    std::vector<btCollisionObject*> sliders_;
    std::vector<btRigidBody*> dynamic_;
    btCollisionObject* carTrigger_ = nullptr;
    bool staticsAsleep_;
    long long step_ = 0;
    double sink_ = 0;
    long long touching_ = 0;
};

// The layout is a template argument by reference, which works because the constants have static
// storage. Every iteration builds a new scene, so each one starts from the same state, and
// building and tearing down fall in the paused stretches.
template <class Scene, const Layout& kLayout>
void BM_Steps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(kLayout);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) scene->Step();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
// An iteration is 1000 steps, so its milliseconds read directly as microseconds per step. The
// iteration count is fixed at three.
BENCHMARK_TEMPLATE(BM_Steps, OurScene, kLevelScene)->Name("BM_PhysicsStepOurLayer")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_Steps, RawScene, kLevelScene)->Name("BM_PhysicsStepRawBullet")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_Steps, OurScene, kGameScene)->Name("BM_PhysicsStepOurLayerGameScene")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_Steps, RawScene, kGameScene)->Name("BM_PhysicsStepRawBulletGameScene")->Unit(benchmark::kMillisecond)->Iterations(3);

// Processor time of this thread: a busy machine that takes the processor away costs neither side.
double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Microseconds per step over a whole run of the scene.
template <class Scene>
double MicrosPerStep(const Layout& layout) {
    // The scene is built before the clock is first read and destroyed after it is last read, so
    // only the steps count.
    auto scene = std::make_unique<Scene>(layout);
    double start = ThreadMicros();
    for (int i = 0; i < kSteps; ++i) scene->Step();
    return (ThreadMicros() - start) / kSteps;
}

}  // namespace

// The registered benchmarks run first and print their own table. The ratios come from separate
// runs afterwards, whatever the benchmark flags selected.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The goal is text that is only printed: nothing here compares it with the ratio, and the exit
    // code does not depend on it.
    struct Measured {
        const char* name;
        const Layout& layout;
        const char* ratio;
        const char* goal;
    };
    const Measured scenes[] = {{"level scene", kLevelScene, "physics_step", "1.2"},
                               {"game scene", kGameScene, "physics_step_game_scene", "1.15"}};
    for (const Measured& m : scenes) {
        {
            // An untimed run, to show that contacts really arrive. The inner block ends this
            // scene, engine included, before the timed ones are built.
            OurScene check(m.layout);
            for (int i = 0; i < kSteps; ++i) check.Step();
            std::printf("%s: our layer delivered %d contact beginnings over %d steps\n", m.name, check.Contacts(), kSteps);
        }
        // Pairs of runs side by side, so that a noisy moment hurts both sides alike; the ratio is
        // the median of the pairs' ratios.
        std::vector<double> ours, raw, ratios;
        // Nine is odd, so one pair's own ratio sits in the middle. That figure need not equal the
        // quotient of the two medians printed: pairs 10/10, 12/10 and 11/11 have a median ratio of
        // 1.0, but medians of 11 and 10.
        for (int r = 0; r < 9; ++r) {
            ours.push_back(MicrosPerStep<OurScene>(m.layout));
            raw.push_back(MicrosPerStep<RawScene>(m.layout));
            ratios.push_back(ours.back() / raw.back());
        }
        std::printf("%s, physics step: our layer %.1f us, raw Bullet %.1f us (medians of %zu runs)\n", m.name,
                    Median(ours), Median(raw), ours.size());
        std::printf("RATIO %s %.3f goal <= %s\n", m.ratio, Median(ratios), m.goal);
    }
    return 0;
}
