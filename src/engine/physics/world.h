// The physics world of one engine: a Bullet dynamics world kept in step with the scene. Each
// physics step reads as its stages: bring bodies and colliders up to date with their transforms,
// step Bullet, write dynamic bodies back, find the exact set of touching collider pairs, then tell
// the behaviours what began and ended.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/engine_system.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_state.h"

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // ---- loop hooks ----
    void PhysicsStep(float dt) override;
    void ComponentRemoved(Component& component) override;

    // ---- from the components ----
    void Register(PhysicsBodyState& body);
    void Register(PhysicsColliderState& collider);
    void Register(PhysicsJointState& joint);
    void Forget(PhysicsBodyState& body);
    void Forget(PhysicsColliderState& collider);
    void Forget(PhysicsJointState& joint);
    // Something changed that decides which collider belongs where or what is in the world.
    void MarkTopologyDirty() { topologyDirty_ = true; }
    void BodyModeChanged(PhysicsBodyState& body);
    void ColliderShapeChanged(PhysicsColliderState& collider);

    // Brings Bullet up to date with the scene without stepping (before queries too).
    void Prepare();
    // A body's or collider's object moved (or something above it did), or it is about to leave:
    // the next step looks at it.
    static void Notice(Component& component);

    // ---- settings ----
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersIgnored(int a, int b) const;
    Vec3 Gravity() const { return gravity_; }
    void SetGravity(Vec3 gravity);

    // ---- queries ----
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                       QueryTriggers triggers, bool nearestOnly);
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggers triggers);

    // ---- used by the contact tracker and the Bullet callbacks ----
    bool PairAllowed(const PhysicsObjectRecord& a, const PhysicsObjectRecord& b) const;
    PhysicsColliderState* FindCollider(unsigned long long seq) const;
    const std::vector<PhysicsBodyState*>& Bodies() const { return bodies_; }
    // Kinematic bodies moved (not placed) in this step, in creation order.
    const std::vector<PhysicsBodyState*>& MovedKinematicBodies() const { return movedKinematic_; }
    btDiscreteDynamicsWorld& Bullet() { return *world_; }

private:
    void Reconcile();
    void RebuildBody(PhysicsBodyState& body);
    void AddBodyToWorld(PhysicsBodyState& body);
    void RemoveBodyFromWorld(PhysicsBodyState& body);
    void AddColliderObject(PhysicsColliderState& collider);
    void RemoveColliderObject(PhysicsColliderState& collider);
    void ReconcileJoints();
    void RemoveJointFromWorld(PhysicsJointState& joint);
    void BuildJoint(PhysicsJointState& joint);
    void SyncTransforms();
    void SyncCollider(PhysicsColliderState& collider);
    void Queue(PhysicsBodyState& body);
    void Queue(PhysicsColliderState& collider);
    void SyncBody(PhysicsBodyState& body, bool force);
    void PlaceBodyTriggers(PhysicsBodyState& body);
    void WriteBack();
    bool EnsureShape(PhysicsColliderState& collider, Vec3 scale);
    void UpdateMassProperties(PhysicsBodyState& body);
    void RefreshPairs();

    btDefaultCollisionConfiguration* configuration_ = nullptr;  // shared by every world, never freed
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<BoundsKeepingWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<PhysicsBodyState*> bodies_;        // creation order
    std::vector<PhysicsColliderState*> colliders_;  // creation order, which is seq order
    std::vector<PhysicsJointState*> joints_;
    std::vector<PhysicsBodyState*> writeBackOrder_;  // dynamic bodies, parents first
    std::vector<PhysicsBodyState*> kinematicInWorld_;  // creation order; rebuilt with writeBackOrder_
    std::vector<PhysicsBodyState*> movedKinematic_;    // those whose moveRecorded is set
    // What the next step looks at: what moved or is leaving since it was last brought up to date,
    // what is new, and what could not be brought up to date yet. Mesh colliders stay: their mesh
    // may change under them without a move.
    std::vector<PhysicsBodyState*> bodiesToCheck_;
    std::vector<PhysicsColliderState*> collidersToCheck_;
    std::vector<PhysicsBodyState*> bodiesChecked_;  // scratch, kept for its capacity
    std::vector<PhysicsColliderState*> collidersChecked_;
    unsigned long long nextBodyOrder_ = 1;
    ContactTracker contacts_;
    std::array<unsigned, 32> ignoredLayers_{};  // bit b of entry a: layers a and b do not meet
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    unsigned long long nextSeq_ = 1;
    bool topologyDirty_ = true;
    bool writeBackOrderDirty_ = true;
    bool jointsDirty_ = true;
};

PhysicsWorld& CurrentPhysicsWorld();
