// Placeholder bodies of the physics components until the world is wired to Bullet.
#include "platform/physics.h"

// A std::unique_ptr can only destroy a complete type, so these empty definitions must stand before
// the defaulted destructors below.
struct PhysicsBodyState {};
struct PhysicsColliderState {};
struct PhysicsJointState {};

RigidBody::RigidBody(RigidBodySettings settings) : settings_(settings) {}
RigidBody::~RigidBody() = default;
// The setters record the value as passed, without a range check, and nothing here acts on it
// afterwards.
void RigidBody::SetMass(float mass) { settings_.mass = mass; }
void RigidBody::SetIsKinematic(bool kinematic) { settings_.isKinematic = kinematic; }
void RigidBody::SetUseGravity(bool useGravity) { settings_.useGravity = useGravity; }
void RigidBody::SetDrag(float drag) { settings_.drag = drag; }
void RigidBody::SetAngularDrag(float angularDrag) { settings_.angularDrag = angularDrag; }
void RigidBody::SetConstraints(RigidBodyConstraints constraints) { settings_.constraints = constraints; }
// Nothing is simulated, so both velocities read as zero whatever was set, and forces and torques
// are dropped.
Vec3 RigidBody::Velocity() const { return Vec3(0.0f); }
void RigidBody::SetVelocity(Vec3) {}
Vec3 RigidBody::AngularVelocity() const { return Vec3(0.0f); }
void RigidBody::SetAngularVelocity(Vec3) {}
void RigidBody::AddForce(Vec3, ForceMode) {}
void RigidBody::AddTorque(Vec3, ForceMode) {}
// With no Bullet body to ask, the pose is that of the transform.
Vec3 RigidBody::Position() const { return GetTransform().Position(); }
Quat RigidBody::Rotation() const { return GetTransform().Rotation(); }
bool RigidBody::IsSleeping() const { return false; }
void RigidBody::WakeUp() {}
void RigidBody::EngineCreated() {}
void RigidBody::EngineActivated(bool) {}

// Both combine modes are ignored: 0.2 and 0.6 give 0.4 whichever modes are passed.
float PhysicsMaterial::Combine(float a, float b, PhysicsMaterialCombine, PhysicsMaterialCombine) { return (a + b) * 0.5f; }

Collider::Collider() = default;
Collider::~Collider() = default;
void Collider::SetIsTrigger(bool trigger) { isTrigger_ = trigger; }
void Collider::SetEnabled(bool enabled) { enabled_ = enabled; }
void Collider::SetMaterial(const PhysicsMaterial& material) { material_ = material; }
// Searched anew at each call instead of being cached, so the answer follows changes in the
// hierarchy.
RigidBody* Collider::AttachedRigidBody() const { return Owner().GetComponentInParent<RigidBody>(); }
void Collider::EngineCreated() {}
void Collider::EngineActivated(bool) {}
void Collider::ShapeChanged() {}

void Physics::IgnoreLayerCollision(int, int, bool) {}
bool Physics::GetIgnoreLayerCollision(int, int) { return false; }
// This constant is returned even after SetGravity, which discards its argument.
Vec3 Physics::Gravity() { return Vec3(0.0f, -9.81f, 0.0f); }
void Physics::SetGravity(Vec3) {}
// Reports a miss and leaves the hit output unwritten.
bool Physics::Raycast(Vec3, Vec3, RaycastHit*, float, int, QueryTriggers) { return false; }
std::vector<RaycastHit> Physics::RaycastAll(Vec3, Vec3, float, int, QueryTriggers) { return {}; }
std::vector<Collider*> Physics::OverlapSphere(Vec3, float, int, QueryTriggers) { return {}; }

Joint::~Joint() = default;
void Joint::EngineCreated() {}

// Creates no objects under the root and returns a value-initialised result.
RagdollLimbs RagdollBuilder::Build(SceneObject&, const RagdollSettings&) { return {}; }
