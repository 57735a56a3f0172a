// Physics of scene objects: rigid bodies, colliders and their materials, trigger and collision
// contacts, joints, ragdolls and world queries. The world steps at the fixed physics step; scripts
// hear about contacts through the behaviour hooks OnTriggerContact/OnTriggerExit and
// OnCollisionContact/OnCollisionExit, after the whole step has been computed.
//
// Contacts, per pair of colliders:
// - a trigger contact when one of the two is a trigger and they overlap, unless both are static;
//   a collision contact when both are solid, touch, and at least one has a dynamic body;
// - both colliders' objects are told, and so is the object of a collider's body when the collider
//   sits on a child; the other side is named by its collider;
// - exact per step: an overlap seen at the end of one step is reported even if it is gone at the
//   next, and a kinematic body that crosses a trigger between two steps (thin shapes, fast moves;
//   not a jump of more than 2 units) gets both its enter and its exit in that step; hooks come in
//   the creation order of the colliders;
// - disabling a collider or deactivating its object ends its contacts (the other side hears the
//   exit at the next step); a collider whose object is being removed makes no further contacts,
//   and neither side hears an exit for it.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/scene_object.h"

class RigidBody;
class Collider;
struct PhysicsBodyState;
struct PhysicsColliderState;
struct PhysicsJointState;

// ---- rigid bodies ----

enum class ForceMode {
    Force,           // newtons over the next step, scaled by the mass
    Impulse,         // an instant change of momentum
    Acceleration,    // over the next step, whatever the mass
    VelocityChange,  // an instant change of velocity, whatever the mass
};

// World axes a body may not move along or turn about.
enum class RigidBodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidBodyConstraints operator|(RigidBodyConstraints a, RigidBodyConstraints b) {
    return static_cast<RigidBodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr RigidBodyConstraints operator&(RigidBodyConstraints a, RigidBodyConstraints b) {
    return static_cast<RigidBodyConstraints>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr bool HasConstraint(RigidBodyConstraints set, RigidBodyConstraints flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

struct RigidBodySettings {
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0.0f;          // per second: each step velocity shrinks by drag × step
    float angularDrag = 0.05f;  // the same for turning
    RigidBodyConstraints constraints = RigidBodyConstraints::None;
};

// A body driven by physics (dynamic) or by its transform (kinematic). It takes the colliders on
// its own object and on its children, down to the next body below. A kinematic body follows its
// transform: whatever the game writes there, the body is at the next step. Moving the transform
// of a dynamic body, or of an object above it, places it there (velocity kept).
class RigidBody : public Component {
public:
    explicit RigidBody(RigidBodySettings settings = {});
    ~RigidBody() override;

    float Mass() const { return settings_.mass; }
    void SetMass(float mass);
    bool IsKinematic() const { return settings_.isKinematic; }
    // A kinematic body set free starts at rest: its motion so far was the transform's, not its own.
    void SetIsKinematic(bool kinematic);
    bool UseGravity() const { return settings_.useGravity; }
    void SetUseGravity(bool useGravity);
    float Drag() const { return settings_.drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return settings_.angularDrag; }
    void SetAngularDrag(float angularDrag);
    RigidBodyConstraints Constraints() const { return settings_.constraints; }
    void SetConstraints(RigidBodyConstraints constraints);

    // Units per second; angular velocity in radians per second about world axes.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 angularVelocity);
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // Where the physics world has the body; equals the transform after each step.
    Vec3 Position() const;
    Quat Rotation() const;
    bool IsSleeping() const;
    void WakeUp();

protected:
    void EngineCreated() override;
    void EngineActivated(bool active) override;

private:
    friend class PhysicsWorld;
    RigidBodySettings settings_;
    std::unique_ptr<PhysicsBodyState> state_;
};

// ---- colliders ----

enum class PhysicsMaterialCombine { Average, Minimum, Maximum, Multiply };

// How two touching surfaces behave; the pair's value comes from both sides' values and the
// combine mode, where the stronger mode (Maximum > Multiply > Minimum > Average) wins.
struct PhysicsMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;  // 0 keeps no speed after an impact, 1 keeps all of it
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;

    static float Combine(float a, float b, PhysicsMaterialCombine modeA, PhysicsMaterialCombine modeB);
};

enum class Axis { X = 0, Y = 1, Z = 2 };

// A shape on a scene object, in the object's local space (so it scales with the object).
// Without a rigid body above it the collider is static.
class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    const PhysicsMaterial& Material() const { return material_; }
    void SetMaterial(const PhysicsMaterial& material);
    // The nearest rigid body on this object or above it; none for a static collider.
    RigidBody* AttachedRigidBody() const;

protected:
    Collider();
    void EngineCreated() override;
    void EngineActivated(bool active) override;
    // Subclasses call this when their shape changes.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    bool isTrigger_ = false;
    bool enabled_ = true;
    PhysicsMaterial material_;
    std::unique_ptr<PhysicsColliderState> state_;
};

class BoxCollider : public Collider {
public:
    explicit BoxCollider(Vec3 size = Vec3(1.0f), Vec3 center = Vec3(0.0f)) : size_(size), center_(center) {}
    Vec3 Size() const { return size_; }
    void SetSize(Vec3 size) { size_ = size; ShapeChanged(); }
    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 center) { center_ = center; ShapeChanged(); }

private:
    Vec3 size_;
    Vec3 center_;
};

class SphereCollider : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f, Vec3 center = Vec3(0.0f)) : radius_(radius), center_(center) {}
    float Radius() const { return radius_; }
    void SetRadius(float radius) { radius_ = radius; ShapeChanged(); }
    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 center) { center_ = center; ShapeChanged(); }

private:
    float radius_;
    Vec3 center_;
};

// A capsule along one local axis; the height counts the rounded ends.
class CapsuleCollider : public Collider {
public:
    explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, Axis direction = Axis::Y,
                             Vec3 center = Vec3(0.0f))
        : radius_(radius), height_(height), direction_(direction), center_(center) {}
    float Radius() const { return radius_; }
    void SetRadius(float radius) { radius_ = radius; ShapeChanged(); }
    float Height() const { return height_; }
    void SetHeight(float height) { height_ = height; ShapeChanged(); }
    Axis Direction() const { return direction_; }
    void SetDirection(Axis direction) { direction_ = direction; ShapeChanged(); }
    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 center) { center_ = center; ShapeChanged(); }

private:
    float radius_;
    float height_;
    Axis direction_;
    Vec3 center_;
};

// The convex hull of a mesh's vertices. The mesh is read again when its version changes.
class MeshCollider : public Collider {
public:
    explicit MeshCollider(SharedMesh mesh = nullptr) : mesh_(std::move(mesh)) {}
    const SharedMesh& GetMesh() const { return mesh_; }
    void SetMesh(SharedMesh mesh) { mesh_ = std::move(mesh); ShapeChanged(); }

private:
    SharedMesh mesh_;
};

// ---- contacts ----

struct ContactPoint {
    Vec3 point{0.0f};    // world space
    Vec3 normal{0.0f};   // from the other collider towards this side
    float separation = 0.0f;  // negative while the shapes overlap
};

// What a behaviour hears about a collision contact. It describes the other side; the pointers are
// valid during the hook only (keep a Ref to hold on to an object).
struct Collision {
    Collider* collider = nullptr;        // the other collider
    SceneObject* sceneObject = nullptr;  // the other collider's own scene object
    RigidBody* rigidBody = nullptr;      // the other collider's body, none when static
    Collider* thisCollider = nullptr;    // the collider on the receiving side
    std::vector<ContactPoint> contacts;  // empty on exit
    Vec3 normal{0.0f};                   // mean of the contact normals
    Vec3 relativeVelocity{0.0f};         // the other side's velocity minus this side's, before the step

    SceneObject& Object() const { return *sceneObject; }
};

// ---- world queries and the collision matrix ----

struct RaycastHit {
    Collider* collider = nullptr;
    RigidBody* rigidBody = nullptr;
    SceneObject* sceneObject = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

enum class QueryTriggers { Ignore, Collide };

class Physics {
public:
    static constexpr int kAllLayers = -1;
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Layers meet by default; an ignored pair of layers makes neither contacts nor collisions.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static Vec3 Gravity();
    static void SetGravity(Vec3 gravity);

    // Queries see transforms as they are now, also those moved since the last step.
    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit = nullptr, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
    // Colliders overlapping the sphere, in creation order.
    static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);
};

// ---- joints ----

// A joint sits on an object with a rigid body and ties it to a connected body (or, without one,
// to the point in the world where it is at the first step). Anchor and axes are in the local
// space of the joint's own object; angles are in degrees. Bodies held by a joint do not collide
// with each other.
class Joint : public Component {
public:
    ~Joint() override;
    RigidBody* ConnectedBody() const { return connectedBody_.Get(); }

protected:
    Joint(RigidBody* connectedBody, Vec3 anchor);
    void EngineCreated() override;

private:
    friend class PhysicsWorld;
    Ref<RigidBody> connectedBody_;
    Vec3 anchor_;
    std::unique_ptr<PhysicsJointState> state_;
};

struct HingeJointSettings {
    RigidBody* connectedBody = nullptr;
    Vec3 anchor{0.0f};
    Vec3 axis{1.0f, 0.0f, 0.0f};
    float lowerLimit = -45.0f;
    float upperLimit = 45.0f;
};

// Turns about one axis only, between two limits.
class HingeJoint : public Joint {
public:
    explicit HingeJoint(const HingeJointSettings& settings)
        : Joint(settings.connectedBody, settings.anchor), settings_(settings) {}
    const HingeJointSettings& Settings() const { return settings_; }

private:
    friend class PhysicsWorld;
    HingeJointSettings settings_;
};

struct ConeTwistJointSettings {
    RigidBody* connectedBody = nullptr;
    Vec3 anchor{0.0f};
    Vec3 twistAxis{0.0f, 1.0f, 0.0f};  // the limb's long axis
    float swingLimit1 = 45.0f;           // swing away from the twist axis, both ways
    float swingLimit2 = 45.0f;
    float twistLimit = 20.0f;            // turning about the twist axis, both ways
};

// A ball joint whose swing stays in a cone and whose twist is limited: shoulders, hips, neck.
class ConeTwistJoint : public Joint {
public:
    explicit ConeTwistJoint(const ConeTwistJointSettings& settings)
        : Joint(settings.connectedBody, settings.anchor), settings_(settings) {}
    const ConeTwistJointSettings& Settings() const { return settings_; }

private:
    friend class PhysicsWorld;
    ConeTwistJointSettings settings_;
};

// ---- ragdolls ----

struct RagdollSettings {
    float height = 1.8f;     // standing, feet at the root's origin
    float totalMass = 20.0f;
    int layer = 0;
};

// The limbs of a built ragdoll, each its own scene object with a rigid body and a capsule.
struct RagdollLimbs {
    SceneObject* torso = nullptr;
    SceneObject* head = nullptr;
    SceneObject* leftArm = nullptr;
    SceneObject* rightArm = nullptr;
    SceneObject* leftLeg = nullptr;
    SceneObject* rightLeg = nullptr;
    std::vector<RigidBody*> bodies;  // torso first
};

class RagdollBuilder {
public:
    // Makes the limbs as children of `root`, standing upright along the root's local +y, joined
    // to the torso by cone-twist joints (neck, shoulders, hips).
    static RagdollLimbs Build(SceneObject& root, const RagdollSettings& settings = {});
};
