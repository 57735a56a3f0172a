// The engine-side state behind the physics components: the Bullet objects of each body and
// collider, and what the world needs to keep them in step with their transforms.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics.h"

class PhysicsWorld;

// What a Bullet collision object stands for; reached through its user pointer.
struct PhysicsObjectRecord {
    PhysicsBodyState* body = nullptr;          // the body it moves with; none when static
    PhysicsColliderState* collider = nullptr;  // its single collider; none for a body's own object
    const SceneObject* owner = nullptr;  // whose layer decides what it meets
    bool trigger = false;
    bool hasSolidShape = true;  // false for a body with no solid collider (a stand-in shape meets nothing)
};

// Remembers transform versions from one transform up to a stop (exclusive). While none of them
// changed, neither did the placement relative to the stop. Read bottom-up so that a changed
// link is seen before the old ancestor behind it is touched.
struct PlacementWatch {
    struct Entry {
        const Transform* transform;
        unsigned long long version;
    };
    std::vector<Entry> path;
    bool valid = false;

    void Record(const Transform& from, const Transform* stop) {
        path.clear();
        for (const Transform* t = &from; t && t != stop; t = t->Parent()) path.push_back({t, t->Version()});
        valid = true;
    }
    bool Unchanged() const {
        if (!valid) return false;
        for (const Entry& e : path) {
            if (e.transform->Version() != e.version) return false;
        }
        return true;
    }
};

// Kinds of bad input, each warned about once per component.
enum PhysicsWarning : unsigned {
    kWarnShape = 1u << 0,
    kWarnPlacement = 1u << 1,
    kWarnVelocity = 1u << 2,
    kWarnForce = 1u << 3,
    kWarnMass = 1u << 4,
    kWarnDrag = 1u << 5,
    kWarnExploded = 1u << 6,
    kWarnJoint = 1u << 7,
};

struct PhysicsBodyState {
    PhysicsBodyState(RigidBody& owner, float mass);
    ~PhysicsBodyState();

    RigidBody* component;
    PhysicsWorld* world = nullptr;
    PhysicsObjectRecord record;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> standIn;  // the shape of a body without solid colliders
    std::unique_ptr<btRigidBody> rb;
    std::vector<PhysicsColliderState*> solids;    // in the compound, in creation order
    std::vector<PhysicsColliderState*> triggers;  // own objects that move with the body
    std::vector<PhysicsBodyState*> linked;      // bodies joined to this one
    PlacementWatch watch;                       // this object up to the root
    Vec3 builtScale{1.0f};
    Vec3 velocityBeforeStep{0.0f};
    btTransform sweepFrom = btTransform::getIdentity();  // where a kinematic body was before this step's move
    float thinnest = 0.0f;      // the smallest extent of its shapes: moving further can jump over things
    bool moveRecorded = false;  // sweepFrom holds this step's start
    Vec3 lastGoodPosition{0.0f};
    Quat lastGoodRotation{1, 0, 0, 0};
    std::string settingsProblem;  // bad settings found before the owner was known
    int depth = 0;
    unsigned long long order = 0;  // registration order, the order bodies are brought up to date in
    bool queued = false;           // among the bodies the next step looks at
    bool builtKinematic = false;
    bool live = false;
    bool inWorld = false;
    bool placed = false;       // has taken its transform at least once
    bool modeDirty = true;     // kinematic flag, mass or gravity changed: re-add to the world
    bool shapeDirty = true;    // the solid collider set or one of its shapes changed
    unsigned warned = 0;
};

struct PhysicsColliderState {
    explicit PhysicsColliderState(Collider& owner);
    ~PhysicsColliderState();

    Collider* component;
    PhysicsWorld* world = nullptr;
    unsigned long long seq = 0;  // creation order, the order contacts are delivered in
    PhysicsObjectRecord record;  // of the own object (static collider or trigger on a body)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // own object; none while in a body's compound
    PhysicsBodyState* body = nullptr;           // attachment as built
    PlacementWatch watch;                       // this object up to the body's object or the root
    btTransform centerOffset = btTransform::getIdentity();
    btTransform local = btTransform::getIdentity();  // relative to the body
    Vec3 builtScale{1.0f};
    const Mesh* builtMesh = nullptr;
    unsigned long long builtMeshVersion = 0;
    bool live = false;
    bool inWorld = false;  // own object added to the world
    bool builtTrigger = false;
    bool isMesh = false;
    bool shapeDirty = true;
    bool queued = false;  // among the colliders the next step looks at
    unsigned warned = 0;
};

struct PhysicsJointState {
    explicit PhysicsJointState(Joint& owner) : component(&owner) {}
    ~PhysicsJointState();

    Joint* component;
    PhysicsWorld* world = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    PhysicsBodyState* bodyA = nullptr;
    PhysicsBodyState* bodyB = nullptr;
    bool inWorld = false;
    unsigned warned = 0;
};

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
