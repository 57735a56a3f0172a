/*
 * Keeps a Bullet world in step with the scene's bodies, colliders and joints, steps it, and
 * answers ray and sphere queries. Registration and shape changes mostly raise dirty flags;
 * Prepare, which the step and the queries run first, turns them into Bullet objects in Reconcile
 * and copies moved transforms in with SyncTransforms. After the step WriteBack copies dynamic
 * poses out to the transforms, then contacts are detected and delivered. A body's solid colliders
 * are children of its compound shape, while static colliders and triggers have Bullet objects of
 * their own. User pointers lead back from Bullet: objects to records, shapes to collider states.
 */
#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/physics/shapes.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {

// Both rigid bodies and lone collider objects must carry a PhysicsObjectRecord as user pointer,
// since the cast is unchecked. An object without one gives null, which the callers test for.
PhysicsObjectRecord* RecordOf(const btCollisionObject* object) {
    return static_cast<PhysicsObjectRecord*>(object->getUserPointer());
}

// Reads the pointer of the shape, not of the object: for a compound the wrapper holds the child
// that was touched, so this finds the single collider and not just its body. EnsureShape sets the
// pointer.
PhysicsColliderState* ColliderOf(const btCollisionObjectWrapper* wrap) {
    return static_cast<PhysicsColliderState*>(wrap->getCollisionShape()->getUserPointer());
}

// Broadphase pairs only for what may meet: spares the narrow phase most static and kinematic pairs.
struct PairFilter : btOverlapFilterCallback {
    PhysicsWorld* world = nullptr;
    // Once set, this callback replaces Bullet's own group and mask test, which is why objects can
    // be added with all bits set (-1, -1). An object without a record gets no pairs at all.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        auto* a = RecordOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
        auto* b = RecordOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
        return a && b && world->PairAllowed(*a, *b);
    }
};

// Triggers never reach Bullet's narrow phase: the contact tracker tests them itself after the step.
class FilteringDispatcher : public btCollisionDispatcher {
public:
    FilteringDispatcher(btCollisionConfiguration* configuration, PhysicsWorld* world)
        : btCollisionDispatcher(configuration), world_(world) {}
    // Asks PairAllowed again although the broadphase already did: a pair let in earlier stays in
    // the pair cache when the layer matrix changes, and this check is what then stops it from
    // colliding.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        auto* ra = RecordOf(a);
        auto* rb = RecordOf(b);
        if (ra && rb) {
            if (ra->trigger || rb->trigger || !world_->PairAllowed(*ra, *rb)) return false;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }

private:
    PhysicsWorld* world_;
};

// Friction and bounciness of a new contact point from both colliders' materials.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                      const btCollisionObjectWrapper* wrap1, int, int) {
    PhysicsColliderState* c0 = ColliderOf(wrap0);
    PhysicsColliderState* c1 = ColliderOf(wrap1);
    // A shape that belongs to no collider has no material, so the point keeps the values Bullet
    // gave it.
    if (!c0 || !c1) return false;
    const PhysicsMaterial& m0 = c0->component->Material();
    const PhysicsMaterial& m1 = c1->component->Material();
    cp.m_combinedFriction = PhysicsMaterial::Combine(m0.dynamicFriction, m1.dynamicFriction, m0.frictionCombine, m1.frictionCombine);
    cp.m_combinedRestitution = PhysicsMaterial::Combine(m0.bounciness, m1.bounciness, m0.bounceCombine, m1.bounceCombine);
    return true;
}

// Number of ancestors: 0 for a root, 2 for a grandchild. Used to order bodies so that parents are
// written back before their children.
int Depth(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

// True when one axis differs by more than 1e-6, so rounding in a computed scale does not rebuild
// shapes. Comparisons with NaN are false, so a NaN scale counts as no change here.
bool ScaleDiffers(Vec3 a, Vec3 b) { return glm::any(glm::greaterThan(glm::abs(a - b), Vec3(1e-6f))); }

btTransform PoseOf(const Transform& t) { return btTransform(ToBt(t.Rotation()), ToBt(t.Position())); }

// The pose of a transform, or false when it is not made of numbers.
bool FinitePose(const Transform& t, btTransform& pose) {
    Vec3 p = t.Position();
    Quat r = t.Rotation();
    // On failure `pose` is left untouched, so a caller can fill it with a fallback first and go on
    // using it.
    if (!IsFinite(p) || !IsFinite(r)) return false;
    pose = btTransform(ToBt(r), ToBt(p));
    return true;
}

void WarnPlacement(PhysicsColliderState& c) {
    // `warned` holds one bit per kind of warning, so this one is logged once per collider and
    // leaves the other kinds free to be logged.
    if (c.warned & kWarnPlacement) return;
    c.warned |= kWarnPlacement;
    Log::Warning("Collider on '" + c.component->Owner().Name() +
                 "' has a placement that is not a number: its last placement is kept");
}

// Where a collider sits relative to its body; a placement that is not a number keeps the body's own.
btTransform LocalOnBody(PhysicsColliderState& c, const Transform& bodyTransform, const btTransform& toBody) {
    const Transform& t = c.component->Owner().GetTransform();
    // On the body's own object the two poses cancel out, so the offset is exact and does not
    // depend on the transform being finite.
    if (&t == &bodyTransform) return c.centerOffset;
    btTransform pose;
    if (!FinitePose(t, pose)) {
        WarnPlacement(c);
        return c.centerOffset;
    }
    // Read right to left: shape centre to object, object to world, world to body. Without
    // rotation, a body at x = 10, a collider at x = 12 and a centre offset of 1 give a local x of
    // -10 + 12 + 1 = 3.
    return toBody * pose * c.centerOffset;
}

// Static colliders stay where they were placed, and Bullet's own bounds refresh works each one's
// bounds out afresh at every step, twice. This world hands the broadphase a static collider's
// bounds again only when its pose or shape was set since they were worked out; otherwise it does
// just what the broadphase does with bounds that did not change (counts the call and moves the
// proxy to the current stage, which keeps it among the moving objects as before), so the tree,
// the pairs and their order are the very ones the full refresh gives.
class BoundsKeepingWorld final : public btDiscreteDynamicsWorld {
public:
    // The broadphase is kept under its concrete type as well, because BoundsStand works on its
    // stage lists, which the general interface does not offer.
    BoundsKeepingWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
                       btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), broadphase_(broadphase) {}

    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* object = m_collisionObjects[i];
            // The same test as Bullet's own refresh. A static object in its default activation
            // state counts as active, so it gets this far even with forced updates switched off.
            if (!(m_forceUpdateAllAabbs || object->isActive())) continue;
            if (BoundsStand(*object)) continue;
            updateSingleAabb(object);
            // Must follow the update: the stored count says that the bounds now in the broadphase
            // belong to this revision. Does nothing for objects that are not static.
            Remember(*object);
        }
    }

private:
    // A static object's change count (every new pose or shape bumps it) when its bounds were last
    // worked out is kept in the object itself: the check then reads nothing else.
    static bool IsStatic(const btCollisionObject& object) {
        // Leaves out rigid bodies by their type, and the triggers of a body by their flags, as
        // those are kinematic and have to follow the body.
        return object.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && object.isStaticObject();
    }
    // Takes a proxy out of a doubly linked list, where links[0] is the previous entry and links[1]
    // the next. Without a previous entry it was the head, so the root moves on to the next one.
    static void Unlink(btDbvtProxy* proxy, btDbvtProxy*& list) {
        if (proxy->links[0]) {
            proxy->links[0]->links[1] = proxy->links[1];
        } else {
            list = proxy->links[1];
        }
        if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    }
    // Puts the proxy in as the new head. Both links are overwritten, so it must have been unlinked
    // from its old list before.
    static void Link(btDbvtProxy* proxy, btDbvtProxy*& list) {
        proxy->links[0] = nullptr;
        proxy->links[1] = list;
        if (list) list->links[0] = proxy;
        list = proxy;
    }

    static void Remember(btCollisionObject& object) {
        if (IsStatic(object)) object.setUserIndex3(object.getUpdateRevisionInternal());
    }

    bool BoundsStand(btCollisionObject& object) {
        // A pose or shape set since the last Remember has raised the revision, so the counts
        // differ and the caller does a full update.
        if (!IsStatic(object) || object.getUserIndex3() != object.getUpdateRevisionInternal()) return false;
        auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
        // STAGECOUNT marks a proxy that has settled in the broadphase's fixed set. Bullet's own
        // update would move it back to the moving set, so that case is left to the full path.
        if (!proxy || proxy->stage == btDbvtBroadphase::STAGECOUNT) return false;
        // When the leaf's volume, which may be wider than the bounds, still contains them,
        // Bullet's tree update would leave the leaf alone. Only then is relinking the proxy all
        // there is to do.
        if (!proxy->leaf->volume.Contain(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax))) return false;
        ++broadphase_->m_updates_call;
        // Unlink before changing the stage: the list root is looked up through proxy->stage, and
        // with the new stage the wrong root could be changed.
        Unlink(proxy, broadphase_->m_stageRoots[proxy->stage]);
        proxy->stage = broadphase_->m_stageCurrent;
        Link(proxy, broadphase_->m_stageRoots[proxy->stage]);
        return true;
    }

    btDbvtBroadphase* broadphase_;
};

// Bullet's damping keeps (1 - d)^dt of the speed each step; drag asks for 1 - drag × dt.
float DampingForDrag(float drag) {
    const float dt = Time::kPhysicsStep;
    // With a step of 0.02 and a drag of 2, keep is 0.96 and the damping 1 - 0.96^50, about 0.87;
    // Bullet's (1 - 0.87)^0.02 then gives 0.96 again. A drag of 1/dt or more makes keep 0 and the
    // damping 1, which stops the body within one step.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    return math::Clamp01(1.0f - std::pow(keep, 1.0f / dt));
}

constexpr float kRayLength = 1e5f;  // stands in for an endless ray
constexpr float kJointPositionCorrection = 0.8f;

}  // namespace

PhysicsWorld& CurrentPhysicsWorld() { return Engine::Current().System<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld() {
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<FilteringDispatcher>(configuration_.get(), this);
    auto broadphase = std::make_unique<btDbvtBroadphase>();
    // Taken before ownership moves on, because BoundsKeepingWorld needs the concrete broadphase
    // type.
    btDbvtBroadphase* tree = broadphase.get();
    broadphase_ = std::move(broadphase);
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    // Bullet's world holds plain pointers to the dispatcher, broadphase, solver and configuration.
    // They are owned by this class and must outlive the world.
    world_ = std::make_unique<BoundsKeepingWorld>(dispatcher_.get(), tree, solver_.get(), configuration_.get());
    auto filter = std::make_unique<PairFilter>();
    filter->world = this;
    filter_ = std::move(filter);
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setGravity(ToBt(gravity_));
    // Static colliders are moved by hand and refreshed then; no need to refresh them all each step.
    world_->setForceUpdateAllAabbs(false);
    // This hook is a global of Bullet, shared by all worlds in the process. Bullet calls it for
    // contacts where an object has CF_CUSTOM_MATERIAL_CALLBACK, so each object built here sets
    // that flag.
    gContactAddedCallback = CombineMaterials;
}

// Forget erases from the member lists, so the loops walk copies. Joints go first, so that no
// constraint still refers to a body being taken out. Each state also loses its `world` pointer, so
// one that outlives this world does not point to it.
PhysicsWorld::~PhysicsWorld() {
    for (PhysicsJointState* j : std::vector<PhysicsJointState*>(joints_)) Forget(*j);
    for (PhysicsColliderState* c : std::vector<PhysicsColliderState*>(colliders_)) Forget(*c);
    for (PhysicsBodyState* b : std::vector<PhysicsBodyState*>(bodies_)) Forget(*b);
}

// ---- registration ----

void PhysicsWorld::Register(PhysicsBodyState& body) {
    // A second call does nothing, and neither does a call for a body that is in another world.
    // Nothing enters Bullet here: the dirty flag leaves that to the next Prepare.
    if (body.world) return;
    body.world = this;
    // A problem noted before registration is reported now and then cleared, so registering again
    // does not repeat it.
    if (!body.settingsProblem.empty()) {
        Log::Warning("RigidBody on '" + body.component->Owner().Name() + "' " + body.settingsProblem);
        body.settingsProblem.clear();
    }
    bodies_.push_back(&body);
    topologyDirty_ = true;
}

void PhysicsWorld::Register(PhysicsColliderState& collider) {
    if (collider.world) return;
    collider.world = this;
    // Numbers only grow and colliders are appended, so colliders_ stays sorted by seq. The binary
    // searches in Forget and FindCollider depend on that.
    collider.seq = nextSeq_++;
    // Worked out once, so that SyncTransforms can check meshes at each pass without a dynamic
    // cast.
    collider.isMesh = dynamic_cast<MeshCollider*>(collider.component) != nullptr;
    colliders_.push_back(&collider);
    topologyDirty_ = true;
}

void PhysicsWorld::Register(PhysicsJointState& joint) {
    if (joint.world) return;
    joint.world = this;
    joints_.push_back(&joint);
    jointsDirty_ = true;
}

void PhysicsWorld::Forget(PhysicsJointState& joint) {
    if (joint.world != this) return;
    // Comes first: it needs bodyA and bodyB to clear the links between the bodies, and Bullet must
    // drop its pointer before the constraint is destroyed.
    RemoveJointFromWorld(joint);
    joint.constraint.reset();
    joint.bodyA = joint.bodyB = nullptr;
    std::erase(joints_, &joint);
    joint.world = nullptr;
}

void PhysicsWorld::Forget(PhysicsColliderState& collider) {
    if (collider.world != this) return;
    RemoveColliderObject(collider);
    if (PhysicsBodyState* body = collider.body) {
        std::erase(body->triggers, &collider);
        if (std::find(body->solids.begin(), body->solids.end(), &collider) != body->solids.end()) {
            // Erased before the rebuild, so that the new compound is made without this collider.
            std::erase(body->solids, &collider);
            // The compound still points at this collider's shape: rebuild it before the shape goes.
            RebuildBody(*body);
        }
        collider.body = nullptr;
    }
    // colliders_ is sorted by seq, so the entry is found by binary search, and erasing keeps the
    // order.
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), collider.seq,
                               [](const PhysicsColliderState* c, unsigned long long seq) { return c->seq < seq; });
    if (it != colliders_.end() && *it == &collider) colliders_.erase(it);
    collider.world = nullptr;
    collider.live = false;
}

void PhysicsWorld::Forget(PhysicsBodyState& body) {
    if (body.world != this) return;
    // The joints stay registered and lose just their constraint. ReconcileJoints looks their
    // bodies up afresh, and may find none.
    for (PhysicsJointState* j : joints_) {
        if (j->bodyA == &body || j->bodyB == &body) {
            RemoveJointFromWorld(*j);
            j->constraint.reset();
            j->bodyA = j->bodyB = nullptr;
        }
    }
    // Also takes the body's joints and triggers out of Bullet, so it must run while the trigger
    // list is still filled.
    RemoveBodyFromWorld(body);
    // Its colliders become static or join a body further up at the next step.
    for (PhysicsColliderState* c : body.solids) {
        c->body = nullptr;
        // With `live` cleared, a collider that is still enabled no longer matches its stored state
        // in Reconcile. Otherwise one that ends up without a body would be skipped as unchanged,
        // and its static object would not be made.
        c->live = false;
    }
    for (PhysicsColliderState* c : body.triggers) {
        RemoveColliderObject(*c);
        c->body = nullptr;
        c->live = false;
    }
    body.solids.clear();
    body.triggers.clear();
    // The rigid body lets go of the compound before the compound is destroyed on the next line.
    if (body.rb) body.rb->setCollisionShape(body.standIn.get());
    body.compound.reset();
    for (PhysicsBodyState* other : bodies_) std::erase(other->linked, &body);
    std::erase(bodies_, &body);
    // Taken out at once and not left to the next rebuild of the list, which would hold a dangling
    // pointer until then.
    std::erase(writeBackOrder_, &body);
    body.world = nullptr;
    topologyDirty_ = true;
    jointsDirty_ = true;
}

void PhysicsWorld::ComponentRemoved(Component& component) {
    switch (component.GetKind()) {
        case Component::Kind::RigidBody: Forget(*static_cast<RigidBody&>(component).state_); break;
        case Component::Kind::Collider: Forget(*static_cast<Collider&>(component).state_); break;
        case Component::Kind::Joint:
            // A joint may have no state, which is why this case tests the pointer and then has
            // nothing to forget. Bodies and colliders must have one.
            if (auto& joint = static_cast<Joint&>(component); joint.state_) Forget(*joint.state_);
            break;
        default: break;
    }
}

void PhysicsWorld::BodyModeChanged(PhysicsBodyState& body) {
    // At once, so that an impulse right after setting a body free is not lost.
    UpdateMassProperties(body);
}

void PhysicsWorld::ColliderShapeChanged(PhysicsColliderState& collider) {
    // Both flags are needed: topologyDirty_ makes Reconcile walk the colliders, and shapeDirty
    // keeps it from skipping this one as unchanged. The old shape stays in use until then.
    collider.shapeDirty = true;
    topologyDirty_ = true;
}

// ---- settings ----

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Each layer is one bit of a 32-bit word, so a number outside 0 to 31 would index past the
    // table or shift too far.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Warning("IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                     ") ignored: layers are numbered 0 to 31");
        return;
    }
    // Written both ways round, so that LayersIgnored needs to look at one entry only. Ignoring 3
    // and 5 sets bit 5 (value 32) in entry 3 and bit 3 (value 8) in entry 5.
    auto set = [&](int x, int y) {
        if (ignore) {
            ignoredLayers_[static_cast<size_t>(x)] |= 1u << y;
        } else {
            ignoredLayers_[static_cast<size_t>(x)] &= ~(1u << y);
        }
    };
    set(a, b);
    set(b, a);
    // Pairs already in the broadphase were let in under the old matrix; the filters read it afresh.
}

bool PhysicsWorld::LayersIgnored(int a, int b) const {
    // A layer outside the matrix is ignored by nothing, so such an object can still collide.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (ignoredLayers_[static_cast<size_t>(a)] >> b) & 1u;
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    if (!IsFinite(gravity)) {
        Log::Warning("Gravity that is not a number ignored");
        return;
    }
    gravity_ = gravity;
    world_->setGravity(ToBt(gravity));
    // Bodies carry their own gravity and do not follow the world's, so each one has to be given
    // the new value. This also wakes the sleeping dynamic ones, which would otherwise hang where
    // they are.
    for (PhysicsBodyState* b : bodies_) UpdateMassProperties(*b);
}

// The single rule for who may meet, read by both the broadphase filter and the dispatcher. It is
// symmetric in its arguments, because Bullet can pass a pair in either order.
bool PhysicsWorld::PairAllowed(const PhysicsObjectRecord& a, const PhysicsObjectRecord& b) const {
    if (a.body && a.body == b.body) return false;
    // Two objects without a body are both static. This holds for triggers too: a static trigger
    // does not notice static colliders.
    if (!a.body && !b.body) return false;
    if ((!a.trigger && !a.hasSolidShape) || (!b.trigger && !b.hasSolidShape)) return false;
    // Uses the mode the Bullet object was built with, not the current setting, which may be ahead
    // until the next Reconcile.
    bool aDynamic = a.body && !a.body->builtKinematic;
    bool bDynamic = b.body && !b.body->builtKinematic;
    // Two solids need at least one dynamic side, as nothing else can be pushed. Pairs with a
    // trigger are exempt, so a kinematic body can still enter one.
    if (!a.trigger && !b.trigger && !aDynamic && !bDynamic) return false;
    if (LayersIgnored(a.owner->Layer(), b.owner->Layer())) return false;
    if (a.body && b.body) {
        const auto& linked = a.body->linked;
        // Bodies held together by a joint do not collide with each other; ReconcileJoints keeps
        // `linked` filled on both sides.
        if (std::find(linked.begin(), linked.end(), b.body) != linked.end()) return false;
    }
    return true;
}

// Gives null when the collider is gone. Numbers are handed out in rising order and not used again,
// so an old number does not find a newer collider.
PhysicsColliderState* PhysicsWorld::FindCollider(unsigned long long seq) const {
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), seq,
                               [](const PhysicsColliderState* c, unsigned long long s) { return c->seq < s; });
    return (it != colliders_.end() && (*it)->seq == seq) ? *it : nullptr;
}

// ---- the step ----

void PhysicsWorld::PhysicsStep(float dt) {
    // Must come before the velocities are read, since it may add, remove or rebuild bodies.
    Prepare();
    for (PhysicsBodyState* b : bodies_) {
        // Taken before the solver runs, as collisions change a dynamic body's velocity during the
        // step.
        if (b->inWorld && !b->builtKinematic) b->velocityBeforeStep = FromBt(b->rb->getLinearVelocity());
    }
    // With a maximum of 0 substeps Bullet makes one step of exactly dt, without saving up time or
    // interpolating between steps.
    world_->stepSimulation(dt, 0, dt);
    for (PhysicsBodyState* b : bodies_) {
        // A kinematic body's velocity is what its transform did during this step.
        if (b->inWorld && b->builtKinematic) b->velocityBeforeStep = FromBt(b->rb->getLinearVelocity());
    }
    // The order matters: WriteBack moves the triggers along with their bodies, RefreshPairs finds
    // the pairs for these new poses, and the contact tracker then works on them.
    WriteBack();
    RefreshPairs();
    contacts_.Detect(*this);
    contacts_.Deliver(*this);
    // Cleared once the contacts are done, so that the next kinematic move records a new starting
    // pose.
    for (PhysicsBodyState* b : bodies_) b->moveRecorded = false;
}

void PhysicsWorld::Prepare() {
    // Runs before the sync so that newly registered objects exist. The sync may in turn find a new
    // parent, scale or mesh, which needs a second pass.
    Reconcile();
    SyncTransforms();
    if (topologyDirty_) Reconcile();
}

void PhysicsWorld::RefreshPairs() {
    // Dynamic bodies moved after Bullet's own pair update; the exact contact test needs today's
    // pairs. Nothing else moves during a step, so with every dynamic body asleep the pairs stand.
    bool anyMoved = std::any_of(writeBackOrder_.begin(), writeBackOrder_.end(),
                                [](const PhysicsBodyState* b) { return b->rb->isActive(); });
    // writeBackOrder_ holds the dynamic bodies that are in the world, so an empty list also ends
    // here.
    if (!anyMoved) return;
    world_->updateAabbs();
    world_->computeOverlappingPairs();
}

// Decides what belongs where: which colliders are live, which body each one joins, and which
// Bullet objects must be (re)built.
void PhysicsWorld::Reconcile() {
    if (topologyDirty_) {
        // Cleared before the work, so that a flag raised further down asks for another pass and is
        // not lost.
        topologyDirty_ = false;
        for (PhysicsBodyState* b : bodies_) {
            SceneObject& owner = b->component->Owner();
            // All bodies are settled before the colliders, because a collider reads the `live`
            // flag of its body below. A body that has just become live enters the world in the
            // rebuild loop further down.
            bool live = owner.ActiveInHierarchy() && !b->component->IsPendingRemoval();
            if (live != b->live) {
                b->live = live;
                if (!live) RemoveBodyFromWorld(*b);
                jointsDirty_ = true;
            }
            b->depth = Depth(owner.GetTransform());
        }
        for (PhysicsColliderState* c : colliders_) {
            Collider& component = *c->component;
            bool live = component.Enabled() && component.Owner().ActiveInHierarchy() && !component.IsPendingRemoval();
            PhysicsBodyState* body = nullptr;
            if (live) {
                if (RigidBody* rb = component.Owner().GetComponentInParent<RigidBody>()) {
                    // A collider under a body that is not live becomes static; no body further up
                    // is tried.
                    if (rb->state_->live) body = rb->state_.get();
                }
            }
            bool trigger = component.IsTrigger();
            bool unchanged = live == c->live && body == c->body && trigger == c->builtTrigger;
            // Most passes concern few colliders; the rest keep their Bullet objects and their
            // place on the body.
            if (unchanged && !c->shapeDirty) continue;
            // Detach from where it was.
            RemoveColliderObject(*c);
            if (c->body) {
                std::erase(c->body->triggers, c);
                auto& solids = c->body->solids;
                if (std::find(solids.begin(), solids.end(), c) != solids.end()) {
                    std::erase(solids, c);
                    // Out of the world before the compound's old child shape may be replaced.
                    RemoveBodyFromWorld(*c->body);
                    // Makes the rebuild loop below create a new compound, now without this child
                    // or with its new shape.
                    c->body->shapeDirty = true;
                }
            }
            c->live = live;
            c->body = body;
            c->builtTrigger = trigger;
            if (!live) continue;
            const Transform& t = component.Owner().GetTransform();
            if (!EnsureShape(*c, t.LossyScale())) continue;
            // Records the placement just used, so that SyncTransforms does not take it for a move.
            c->watch.Record(t, body ? &body->component->Owner().GetTransform() : nullptr);
            if (body && !trigger) {
                auto& solids = body->solids;
                // Kept sorted by seq, so the order of children does not depend on when a collider
                // was attached again. RebuildBody adds children in this order, so an index in
                // `solids` is also the child's index in the compound.
                solids.insert(std::upper_bound(solids.begin(), solids.end(), c,
                                               [](const PhysicsColliderState* x, const PhysicsColliderState* y) {
                                                   return x->seq < y->seq;
                                               }),
                              c);
                body->shapeDirty = true;
            } else {
                // Triggers get an object of their own even on a body, because Bullet does not tell
                // one part of a compound to skip contacts.
                if (body) body->triggers.push_back(c);
                AddColliderObject(*c);
            }
        }
        writeBackOrderDirty_ = true;
        jointsDirty_ = true;
    }
    for (PhysicsBodyState* b : bodies_) {
        // The test for !inWorld also catches bodies that have just been registered or become live
        // again.
        if (b->live && (b->shapeDirty || b->modeDirty || !b->inWorld)) RebuildBody(*b);
    }
    if (writeBackOrderDirty_) {
        writeBackOrderDirty_ = false;
        writeBackOrder_.clear();
        for (PhysicsBodyState* b : bodies_) {
            // Kinematic bodies are left out: their transforms drive Bullet, not the other way
            // round.
            if (b->inWorld && !b->builtKinematic) writeBackOrder_.push_back(b);
        }
        // Parents come first, since writing a parent's transform after its child's would carry the
        // child along. Depths 2, 0, 1 become 0, 1, 2, and bodies of equal depth keep their order
        // in bodies_.
        std::stable_sort(writeBackOrder_.begin(), writeBackOrder_.end(),
                         [](const PhysicsBodyState* a, const PhysicsBodyState* b) { return a->depth < b->depth; });
    }
    // Comes last, because a joint is built only between bodies that are already in the world.
    if (jointsDirty_) ReconcileJoints();
}

bool PhysicsWorld::EnsureShape(PhysicsColliderState& c, Vec3 scale) {
    // Rebuilds only when there is no shape yet, when it was marked dirty, or when the scale has
    // changed since. A solid's body must be out of the world by then, as the compound points at
    // the old shape.
    if (!c.shape || c.shapeDirty || ScaleDiffers(scale, c.builtScale)) {
        BuiltShape built = BuildColliderShape(*c.component, scale, c.warned);
        c.shape = std::move(built.shape);
        // A new shape has no user pointer yet. Without this, contacts and queries could not find
        // their collider.
        c.shape->setUserPointer(&c);
        // The centre comes back already scaled, so the offset needs no scale of its own.
        c.centerOffset = btTransform(btQuaternion::getIdentity(), ToBt(built.center));
        c.builtScale = scale;
        // The version is kept beside the pointer, so that SyncTransforms also notices a mesh that
        // was changed in place.
        if (c.isMesh) {
            const SharedMesh& mesh = static_cast<MeshCollider*>(c.component)->GetMesh();
            c.builtMesh = mesh.get();
            c.builtMeshVersion = mesh ? mesh->Version() : 0;
        }
        c.shapeDirty = false;
        // The object still points at the shape that was just replaced, so it is given the new one.
        if (c.object) c.object->setCollisionShape(c.shape.get());
    }
    return c.shape != nullptr;
}

void PhysicsWorld::AddColliderObject(PhysicsColliderState& c) {
    if (c.inWorld) return;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    // Filled afresh each time, because the object is kept and may return with another body or as a
    // trigger.
    c.record = {};
    c.record.body = c.body;
    c.record.collider = &c;
    c.record.owner = &c.component->Owner();
    c.record.trigger = c.builtTrigger;
    c.object->setUserPointer(&c.record);
    c.object->setCollisionShape(c.shape.get());
    // Asks Bullet to call CombineMaterials for contacts with this object.
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.builtTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c.body) {
        // Moves with its body; kept awake so that its bounds follow.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        c.object->setCollisionFlags(flags);
        c.object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        c.object->setCollisionFlags(flags);
    }
    if (c.body) {
        // Relative to where the body's transform is now: the body itself may catch up only later.
        const Transform& bodyTransform = c.body->component->Owner().GetTransform();
        btTransform bodyPose;
        // With no usable transform the body's Bullet pose stands in for it, so the local pose
        // still refers to a finite frame.
        if (!FinitePose(bodyTransform, bodyPose)) bodyPose = c.body->rb->getWorldTransform();
        c.local = LocalOnBody(c, bodyTransform, bodyPose.inverse());
        // Uses the body's pose in Bullet and not its transform, so the trigger sits right relative
        // to the body even before the two agree.
        c.object->setWorldTransform(c.body->rb->getWorldTransform() * c.local);
    } else {
        btTransform pose = btTransform::getIdentity();
        // FinitePose leaves the identity in place on failure, so a static collider that was not
        // yet placed ends up at the origin.
        if (!FinitePose(c.component->Owner().GetTransform(), pose)) WarnPlacement(c);
        c.object->setWorldTransform(pose * c.centerOffset);
    }
    // All group and mask bits are set; PairAllowed alone decides who meets.
    world_->addCollisionObject(c.object.get(), -1, -1);
    c.inWorld = true;
}

// Takes the object out of Bullet but keeps it, so AddColliderObject can use it again.
void PhysicsWorld::RemoveColliderObject(PhysicsColliderState& c) {
    if (!c.inWorld) return;
    world_->removeCollisionObject(c.object.get());
    c.inWorld = false;
}

void PhysicsWorld::RebuildBody(PhysicsBodyState& body) {
    // Takes the triggers and joints out as well. Triggers are added again at the end, joints by
    // ReconcileJoints.
    if (body.inWorld) RemoveBodyFromWorld(body);
    if (!body.live) return;
    const Transform& t = body.component->Owner().GetTransform();
    btTransform bodyPose;
    // A body that was placed before keeps its Bullet pose; one that was not starts from the
    // identity.
    if (!FinitePose(t, bodyPose)) bodyPose = body.placed ? body.rb->getWorldTransform() : btTransform::getIdentity();
    btTransform toBody = bodyPose.inverse();
    // The old compound dies here while the rigid body still points at it, so nothing may use the
    // body's shape until setCollisionShape below. `true` asks for a bounds tree over the children.
    body.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(body.solids.size()));
    for (PhysicsColliderState* c : body.solids) {
        const Transform& ct = c->component->Owner().GetTransform();
        EnsureShape(*c, ct.LossyScale());
        c->local = LocalOnBody(*c, t, toBody);
        body.compound->addChildShape(c->local, c->shape.get());
        c->watch.Record(ct, &t);
    }
    // Triggers are not in the compound but need the same local pose, from which PlaceBodyTriggers
    // moves them.
    for (PhysicsColliderState* c : body.triggers) c->local = LocalOnBody(*c, t, toBody);
    // The smallest side of all the shapes' unrotated bounds: boxes of 2 × 1 × 0.1 and 1 × 1 × 0.5
    // give 0.1. It stays infinite for a body without shapes.
    body.thinnest = std::numeric_limits<float>::infinity();
    auto measure = [&](const PhysicsColliderState* c) {
        btVector3 lo, hi;
        c->shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 size = hi - lo;
        body.thinnest = std::min({body.thinnest, size.x(), size.y(), size.z()});
    };
    for (PhysicsColliderState* c : body.solids) measure(c);
    for (PhysicsColliderState* c : body.triggers) {
        if (c->shape) measure(c);
    }
    body.record.body = &body;
    body.record.collider = nullptr;
    body.record.owner = &body.component->Owner();
    body.record.trigger = false;
    body.record.hasSolidShape = !body.solids.empty();
    body.rb->setCollisionShape(body.solids.empty() ? static_cast<btCollisionShape*>(body.standIn.get())
                                                   : body.compound.get());
    body.rb->setUserPointer(&body.record);
    body.builtScale = t.LossyScale();
    body.shapeDirty = false;
    // Needs the new compound for the inertia, and must set the flags before the body is added,
    // because Bullet treats kinematic and dynamic bodies differently on entry.
    UpdateMassProperties(body);
    AddBodyToWorld(body);
    // After the body, because a trigger is placed from the rigid body's pose, which AddBodyToWorld
    // has just set.
    for (PhysicsColliderState* c : body.triggers) AddColliderObject(*c);
}

void PhysicsWorld::UpdateMassProperties(PhysicsBodyState& body) {
    btRigidBody& rb = *body.rb;
    const RigidBodySettings& s = body.component->settings_;
    int flags = rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (s.isKinematic) {
        // Zero mass makes Bullet set its static flag too. `flags` was read before this call, so
        // writing it back does not carry that new flag along.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body must not fall asleep, or it would stop following its transform and
        // moving what it touches.
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0, 0, 0);
        if (!body.solids.empty() && body.compound) body.compound->calculateLocalInertia(s.mass, inertia);
        // No solid shape, or one flat enough to have no inertia: turn like a ball of unit size.
        float fallback = 0.1f * s.mass;
        for (int i = 0; i < 3; ++i) {
            // Written as !(a > b) so that NaN is caught as well. A ball of mass 10 and diameter 1
            // has an inertia of 0.4 × 10 × 0.25 = 1, which is just the fallback of 0.1 × 10.
            if (!(inertia[i] > 1e-6f * s.mass) || !std::isfinite(inertia[i])) inertia[i] = fallback;
        }
        rb.setMassProps(s.mass, inertia);
        rb.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Undoes the kinematic setting so the body can sleep again. It has to be forced, because
        // the ordinary setter leaves DISABLE_DEACTIVATION in place.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    // Keeps Bullet from overwriting the body's own gravity when the world's gravity is set.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Comes after the mass is set: Bullet takes an acceleration here but stores a force worked out
    // from the current mass.
    rb.setGravity(s.useGravity && !s.isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
    rb.setDamping(DampingForDrag(s.drag), DampingForDrag(s.angularDrag));
    // A factor of 0 locks an axis and 1 leaves it free: freezing only position Y gives (1, 0, 1).
    auto factor = [&](RigidBodyConstraints x, RigidBodyConstraints y, RigidBodyConstraints z) {
        return btVector3(HasConstraint(s.constraints, x) ? 0.0f : 1.0f, HasConstraint(s.constraints, y) ? 0.0f : 1.0f,
                         HasConstraint(s.constraints, z) ? 0.0f : 1.0f);
    };
    rb.setLinearFactor(factor(RigidBodyConstraints::FreezePositionX, RigidBodyConstraints::FreezePositionY,
                              RigidBodyConstraints::FreezePositionZ));
    rb.setAngularFactor(factor(RigidBodyConstraints::FreezeRotationX, RigidBodyConstraints::FreezeRotationY,
                               RigidBodyConstraints::FreezeRotationZ));
    // The world-space inertia depends on the mass and inertia set above, so it is worked out again
    // before an impulse can use it.
    rb.updateInertiaTensor();
    // Changing the flags is not enough for a body already added, as Bullet sorts bodies by mode on
    // entry. Reconcile rebuilds it.
    if (body.builtKinematic != s.isKinematic) body.modeDirty = true;
}

void PhysicsWorld::AddBodyToWorld(PhysicsBodyState& body) {
    if (body.inWorld) return;
    // Set before UpdateMassProperties, which would otherwise see a difference and ask for another
    // rebuild.
    body.builtKinematic = body.component->settings_.isKinematic;
    world_->addRigidBody(body.rb.get(), -1, -1);
    // addRigidBody hands dynamic bodies the world's gravity; ours honours useGravity.
    UpdateMassProperties(body);
    body.inWorld = true;
    body.modeDirty = false;
    // Forced, so entering the world counts as a placement and gives the body no velocity and no
    // sweep.
    SyncBody(body, true);
    writeBackOrderDirty_ = true;
    jointsDirty_ = true;
}

void PhysicsWorld::RemoveBodyFromWorld(PhysicsBodyState& body) {
    // Bullet's constraints refer to the rigid bodies, so they leave first. The constraint itself
    // is kept, and ReconcileJoints can add it again when the body returns.
    for (PhysicsJointState* j : joints_) {
        if (j->bodyA == &body || j->bodyB == &body) RemoveJointFromWorld(*j);
    }
    for (PhysicsColliderState* c : body.triggers) RemoveColliderObject(*c);
    if (body.inWorld) {
        world_->removeRigidBody(body.rb.get());
        body.inWorld = false;
    }
    // Raised even if the body was not in the world, since its triggers or joints may have changed.
    writeBackOrderDirty_ = true;
    jointsDirty_ = true;
}

// ---- transforms ----

void PhysicsWorld::SyncTransforms() {
    for (PhysicsBodyState* b : bodies_) {
        if (b->live && b->component->IsPendingRemoval()) topologyDirty_ = true;
        if (!b->inWorld) continue;
        // Bodies are synced before the colliders, because a collider's pose is applied on top of
        // its body's Bullet pose.
        if (!b->watch.Unchanged()) SyncBody(*b, false);
    }
    for (PhysicsColliderState* c : colliders_) {
        if (!c->live) continue;
        Collider& component = *c->component;
        if (component.IsPendingRemoval()) {
            topologyDirty_ = true;
            continue;
        }
        if (c->isMesh) {
            const SharedMesh& mesh = static_cast<MeshCollider*>(&component)->GetMesh();
            // Catches both another mesh and a new version of the same one.
            if (mesh.get() != c->builtMesh || (mesh && mesh->Version() != c->builtMeshVersion)) {
                ColliderShapeChanged(*c);
                continue;
            }
        }
        if (c->watch.Unchanged()) continue;
        // Moved relative to its body, or (static) in the world; it may also have changed parents.
        const Transform& t = component.Owner().GetTransform();
        RigidBody* rb = component.Owner().GetComponentInParent<RigidBody>();
        PhysicsBodyState* body = (rb && rb->state_->live) ? rb->state_.get() : nullptr;
        // The collider now belongs to another body or to none. That is for Reconcile to change,
        // which Prepare runs again after this.
        if (body != c->body) {
            topologyDirty_ = true;
            continue;
        }
        Vec3 pos = t.Position();
        Quat rot = t.Rotation();
        Vec3 scale = t.LossyScale();
        if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(scale)) {
            WarnPlacement(*c);
            // Recorded although it is not used, so the same bad placement is not worked through
            // again until it changes.
            c->watch.Record(t, body ? &body->component->Owner().GetTransform() : nullptr);
            continue;
        }
        // Bullet poses carry no scale, so the new scale has to be built into the shape.
        if (ScaleDiffers(scale, c->builtScale)) {
            ColliderShapeChanged(*c);
            continue;
        }
        btTransform pose(ToBt(rot), ToBt(pos));
        if (body) {
            const Transform& bt = body->component->Owner().GetTransform();
            c->local = PoseOf(bt).inverse() * pose * c->centerOffset;
            c->watch.Record(t, &bt);
            // On a body only triggers have an object in the world; a solid collider takes the
            // branch below.
            if (c->inWorld) {
                c->object->setWorldTransform(body->rb->getWorldTransform() * c->local);
            } else if (body->compound) {
                // A solid part of the compound moved on its body.
                auto it = std::find(body->solids.begin(), body->solids.end(), c);
                if (it != body->solids.end()) {
                    // Position in `solids` and child index are the same, as RebuildBody adds the
                    // children in that order. `true` has the compound work out its bounds again.
                    body->compound->updateChildTransform(static_cast<int>(it - body->solids.begin()), c->local, true);
                }
            }
        } else {
            c->watch.Record(t, nullptr);
            c->object->setWorldTransform(pose * c->centerOffset);
            // Hands the new bounds to the broadphase at once, as static objects are not refreshed
            // by force.
            world_->updateSingleAabb(c->object.get());
        }
    }
}

void PhysicsWorld::SyncBody(PhysicsBodyState& body, bool force) {
    const Transform& t = body.component->Owner().GetTransform();
    Vec3 pos = t.Position();
    Quat rot = t.Rotation();
    Vec3 scale = t.LossyScale();
    // Recorded before the checks, so a placement that is refused is not tried again until the
    // transform changes.
    body.watch.Record(t, nullptr);
    if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(scale)) {
        if (!(body.warned & kWarnPlacement)) {
            body.warned |= kWarnPlacement;
            Log::Warning("RigidBody on '" + body.component->Owner().Name() +
                         "' has a placement that is not a number: its last placement is kept");
        }
        // With no earlier placement to keep, the body starts unrotated at the origin.
        if (!body.placed) {
            pos = Vec3(0.0f);
            rot = Quat(1, 0, 0, 0);
        } else {
            return;
        }
    }
    btTransform pose(ToBt(rot), ToBt(pos));
    btRigidBody& rb = *body.rb;
    if (force || !body.placed) {
        body.moveRecorded = false;  // a placement, not a move
    } else if (body.builtKinematic && !body.moveRecorded) {
        // Only the first move since the last step is kept, and it is read before the pose is
        // overwritten. If a query syncs a move from 0 to 1 and the step then syncs one to 3, the
        // sweep still starts at 0.
        body.sweepFrom = rb.getWorldTransform();
        body.moveRecorded = true;
    }
    rb.setWorldTransform(pose);
    // A kinematic body's step from here is its velocity; a first placement or a moved dynamic
    // body is a jump, not a motion.
    if (force || !body.placed || !body.builtKinematic) rb.setInterpolationWorldTransform(pose);
    // A sleeping body that was moved by hand may now hang in the air, so it is woken.
    if (!body.builtKinematic) rb.activate(true);
    body.placed = true;
    // The pose WriteBack returns to when the simulation yields values that are not finite.
    body.lastGoodPosition = pos;
    body.lastGoodRotation = rot;
    // A body's scale reaches all its colliders, so each shape is marked, and Prepare sees the flag
    // and reconciles again.
    if (ScaleDiffers(scale, body.builtScale)) {
        body.shapeDirty = true;
        for (PhysicsColliderState* c : body.solids) c->shapeDirty = true;
        for (PhysicsColliderState* c : body.triggers) c->shapeDirty = true;
        topologyDirty_ = true;
    }
    PlaceBodyTriggers(body);
}

void PhysicsWorld::PlaceBodyTriggers(PhysicsBodyState& body) {
    for (PhysicsColliderState* c : body.triggers) {
        // Triggers not yet added are placed by AddColliderObject.
        if (!c->inWorld) continue;
        c->object->setWorldTransform(body.rb->getWorldTransform() * c->local);
    }
}

void PhysicsWorld::WriteBack() {
    for (PhysicsBodyState* b : writeBackOrder_) {
        btRigidBody& rb = *b->rb;
        // Sleeping bodies have not moved, so their transforms are left alone.
        if (rb.isActive()) {
            const btTransform& pose = rb.getWorldTransform();
            Vec3 pos = FromBt(pose.getOrigin());
            Quat rot = FromBt(pose.getRotation());
            // Velocities are checked too: a bad one would spoil the pose in the next step even if
            // this pose is still finite.
            if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(FromBt(rb.getLinearVelocity())) ||
                !IsFinite(FromBt(rb.getAngularVelocity()))) {
                if (!(b->warned & kWarnExploded)) {
                    b->warned |= kWarnExploded;
                    Log::Warning("RigidBody on '" + b->component->Owner().Name() +
                                 "' left the range of numbers: put back at rest where it last was");
                }
                btTransform good(ToBt(b->lastGoodRotation), ToBt(b->lastGoodPosition));
                rb.setWorldTransform(good);
                // Without this, Bullet would still hold the broken pose as the one to interpolate
                // from.
                rb.setInterpolationWorldTransform(good);
                rb.setLinearVelocity(btVector3(0, 0, 0));
                rb.setAngularVelocity(btVector3(0, 0, 0));
                // Replaced here too, so that the code below writes the good pose to the transform
                // and keeps it as the last good one.
                pos = b->lastGoodPosition;
                rot = b->lastGoodRotation;
            }
            Transform& t = b->component->Owner().GetTransform();
            t.SetPosition(pos);
            t.SetRotation(rot);
            b->lastGoodPosition = pos;
            b->lastGoodRotation = rot;
        }
        // Recorded for sleeping bodies as well, so that the writes made here are not taken for
        // moves from outside at the next sync.
        b->watch.Record(b->component->Owner().GetTransform(), nullptr);
        PlaceBodyTriggers(*b);
    }
}

// ---- joints ----

void PhysicsWorld::ReconcileJoints() {
    jointsDirty_ = false;
    for (PhysicsJointState* j : joints_) {
        Joint& joint = *j->component;
        RigidBody* own = joint.Owner().GetComponent<RigidBody>();
        PhysicsBodyState* a = own ? own->state_.get() : nullptr;
        RigidBody* connected = joint.connectedBody_.Get();
        PhysicsBodyState* b = connected ? connected->state_.get() : nullptr;
        if (!a && !(j->warned & kWarnJoint)) {
            j->warned |= kWarnJoint;
            Log::Warning("Joint on '" + joint.Owner().Name() + "' has no RigidBody on its object: it holds nothing");
        }
        // A constraint is tied to the bodies it was built with, so other bodies need a new one. It
        // is removed while bodyA and bodyB still name the old pair.
        if (j->constraint && (j->bodyA != a || j->bodyB != b)) {
            RemoveJointFromWorld(*j);
            j->constraint.reset();
        }
        // The joint needs its own body in the world. A missing second body means it is held to the
        // world, and a joint from a body to itself is refused.
        bool wanted = a && a->inWorld && (!b || b->inWorld) && a != b && joint.Owner().ActiveInHierarchy() &&
                      !joint.IsPendingRemoval() && (!connected || !connected->IsPendingRemoval());
        if (!wanted) {
            // Only taken out of the world; the constraint stays, and so does the relative pose it
            // was built with.
            RemoveJointFromWorld(*j);
            continue;
        }
        // Set before BuildJoint, which reads both, and before any later removal, which uses them
        // to clear the links.
        j->bodyA = a;
        j->bodyB = b;
        if (!j->constraint) BuildJoint(*j);
        if (j->constraint && !j->inWorld) {
            // `true` tells Bullet that the linked bodies do not collide; `linked` below does the
            // same for PairAllowed.
            world_->addConstraint(j->constraint.get(), true);
            j->inWorld = true;
            if (b) {
                // One entry is added per joint, so two joints between the same bodies give two
                // entries.
                a->linked.push_back(b);
                b->linked.push_back(a);
            }
        }
    }
}

void PhysicsWorld::RemoveJointFromWorld(PhysicsJointState& j) {
    if (!j.inWorld) return;
    world_->removeConstraint(j.constraint.get());
    j.inWorld = false;
    if (j.bodyA && j.bodyB) {
        auto& la = j.bodyA->linked;
        auto itA = std::find(la.begin(), la.end(), j.bodyB);
        // Erases a single entry, so bodies held by a second joint stay linked until that one goes
        // too.
        if (itA != la.end()) la.erase(itA);
        auto& lb = j.bodyB->linked;
        auto itB = std::find(lb.begin(), lb.end(), j.bodyA);
        if (itB != lb.end()) lb.erase(itB);
    }
}

void PhysicsWorld::BuildJoint(PhysicsJointState& j) {
    Joint& joint = *j.component;
    auto warn = [&](const std::string& what) {
        if (j.warned & kWarnJoint) return;
        j.warned |= kWarnJoint;
        Log::Warning("Joint on '" + joint.Owner().Name() + "' " + what);
    };
    Vec3 anchor = joint.anchor_;
    if (!IsFinite(anchor)) {
        warn("has an anchor that is not a number: the object's origin is used");
        anchor = Vec3(0.0f);
    }
    // Bullet bodies have no scale, so it goes into the anchor: a y of 1 under a scale of 2 becomes
    // 2.
    anchor *= joint.Owner().GetTransform().LossyScale();
    auto frameFor = [&](Vec3 axis, const btVector3& frameAxis) {
        // Tested before normalizing, which would divide by zero. The default is the axis the
        // constraint itself turns about.
        if (!IsFinite(axis) || glm::length(axis) < 1e-6f) {
            warn("has an axis of no length: the default axis is used");
            axis = Vec3(frameAxis.x(), frameAxis.y(), frameAxis.z());
        }
        btVector3 to = ToBt(glm::normalize(axis));
        btVector3 from = frameAxis;
        // The rotation turns the constraint's own axis onto the wanted one by the shortest way,
        // and the frame sits at the anchor.
        return btTransform(shortestArcQuat(from, to), ToBt(anchor));
    };
    // Both the value and the fallback are in degrees, and the result is in radians.
    auto degrees = [&](float value, float fallback) {
        if (!std::isfinite(value)) {
            warn("has a limit that is not a number: a default limit is used");
            return fallback * math::kDeg2Rad;
        }
        return value * math::kDeg2Rad;
    };
    btRigidBody& rbA = *j.bodyA->rb;
    btTransform worldA = rbA.getWorldTransform();
    // Both kinds join A to B (or to the world) at A's frame, placed where it stands now in B.
    auto joinAt = [&]<class Constraint>(const btTransform& frameA) {
        if (!j.bodyB) return std::make_unique<Constraint>(rbA, frameA);
        // Both frames mark the same point in the world at this moment, so the joint starts
        // unstretched. Without rotation, A at x = 5, B at x = 2 and an anchor at 1 in A give 5 + 1
        // - 2 = 4 in B.
        btTransform frameB = j.bodyB->rb->getWorldTransform().inverse() * worldA * frameA;
        return std::make_unique<Constraint>(rbA, *j.bodyB->rb, frameA, frameB);
    };
    if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
        const HingeJointSettings& s = hinge->settings_;
        // A hinge turns about its frame's z.
        auto c = joinAt.template operator()<btHingeConstraint>(frameFor(s.axis, btVector3(0, 0, 1)));
        float lower = degrees(s.lowerLimit, -45.0f);
        float upper = degrees(s.upperLimit, 45.0f);
        // Bullet takes a lower limit above the upper one to mean no limit, so limits of 30 and -30
        // are swapped to -30 and 30.
        if (lower > upper) std::swap(lower, upper);
        c->setLimit(lower, upper);
        j.constraint = std::move(c);
    } else if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
        const ConeTwistJointSettings& s = cone->settings_;
        // A cone twists about its frame's x.
        auto c = joinAt.template operator()<btConeTwistConstraint>(frameFor(s.twistAxis, btVector3(1, 0, 0)));
        // A span counts to both sides, so its sign is dropped and it ends at half a turn: -30
        // becomes 30 degrees and 270 becomes 180.
        auto span = [&](float v, float fallback) { return std::clamp(std::abs(degrees(v, fallback)), 0.0f, math::kPi); };
        c->setLimit(span(s.swingLimit1, 45.0f), span(s.swingLimit2, 45.0f), span(s.twistLimit, 20.0f));
        j.constraint = std::move(c);
    }
    // Limbs of different mass get the same fling: pull a stretched joint back together quickly.
    if (j.constraint) {
        for (int axis = 0; axis < 3; ++axis) j.constraint->setParam(BT_CONSTRAINT_ERP, kJointPositionCorrection, axis);
    }
}

// ---- queries ----

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                                 QueryTriggers triggers, bool nearestOnly) {
    std::vector<RaycastHit> hits;
    float length = glm::length(direction);
    // Written as !(length > x) so that a NaN length is refused too. An infinite maxDistance is
    // allowed and is cut to kRayLength below.
    if (!IsFinite(origin) || !IsFinite(direction) || !(length > 1e-12f) || std::isnan(maxDistance) ||
        maxDistance < 0) {
        return hits;
    }
    // Applies pending changes, so the ray sees objects and transforms as they are now and not as
    // they were at the last step.
    Prepare();
    world_->updateAabbs();  // bodies moved since the step; the step itself refreshes them otherwise
    Vec3 dir = direction / length;
    float reach = std::min(maxDistance, kRayLength);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * reach);

    struct Callback : btCollisionWorld::RayResultCallback {
        struct Raw {
            PhysicsColliderState* collider;
            float fraction;
            btVector3 normal;
        };
        std::vector<Raw> raw;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* object = r.m_collisionObject;
            const btCollisionShape* shape = object->getCollisionShape();
            PhysicsColliderState* c = nullptr;
            if (shape->isCompound()) {
                // For a compound the index of the child that was hit is read from m_triangleIndex.
                // Without shape info it becomes -1, and the range check below rejects it.
                int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                auto* compound = static_cast<const btCompoundShape*>(shape);
                if (child >= 0 && child < compound->getNumChildShapes()) {
                    c = static_cast<PhysicsColliderState*>(compound->getChildShape(child)->getUserPointer());
                }
            } else {
                c = static_cast<PhysicsColliderState*>(shape->getUserPointer());
            }
            if (!c) return m_closestHitFraction;
            btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                  : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            raw.push_back({c, r.m_hitFraction, normal});
            return m_closestHitFraction;  // keep going: every hit is wanted
        }
    } callback;
    world_->rayTest(from, to, callback);

    for (const auto& r : callback.raw) {
        PhysicsColliderState& c = *r.collider;
        if (!c.live) continue;
        int layer = c.component->Owner().Layer();
        // A layer outside 0 to 31 has no bit in the mask and is not hit. A mask of 5 lets layers 0
        // and 2 through.
        if (layer < 0 || layer >= 32 || !((static_cast<unsigned>(layerMask) >> layer) & 1u)) continue;
        if (triggers == QueryTriggers::Ignore && c.builtTrigger) continue;
        RaycastHit hit;
        hit.collider = c.component;
        hit.rigidBody = c.body ? c.body->component : nullptr;
        hit.sceneObject = &c.component->Owner();
        // The fraction is measured along the ray as it was cast, so it is multiplied by the capped
        // length: 0.3 of a reach of 50 is 15.
        hit.distance = r.fraction * reach;
        hit.point = origin + dir * hit.distance;
        Vec3 normal = FromBt(r.normal);
        float n = glm::length(normal);
        hit.normal = n > 1e-6f ? normal / n : Vec3(0.0f);
        hits.push_back(hit);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // Cut only after filtering and sorting, so the hit that stays is the nearest one the mask and
    // trigger setting allow.
    if (nearestOnly && hits.size() > 1) hits.resize(1);
    return hits;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggers triggers) {
    std::vector<Collider*> found;
    if (!IsFinite(center) || !std::isfinite(radius) || radius < 0) return found;
    Prepare();
    world_->updateAabbs();
    // A radius of 0 is allowed and acts as a tiny ball, so that a point can be tested.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // Lives on the stack and is not added to the world; contactTest needs just its shape and pose.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        std::vector<PhysicsColliderState*> hits;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                                 const btCollisionObjectWrapper* wrap1, int, int) override {
            // Bullet also reports points that are close but still apart, with a positive distance.
            // Exact touching, at 0, counts as overlap.
            if (cp.getDistance() > 0) return 0;
            // Bullet may pass the probe on either side, so the other side is picked by comparing
            // objects.
            const btCollisionObjectWrapper* other = wrap0->getCollisionObject() == probe ? wrap1 : wrap0;
            if (auto* c = ColliderOf(other)) hits.push_back(c);
            return 0;
        }
    } callback;
    callback.probe = &probe;
    world_->contactTest(&probe, callback);

    auto& hits = callback.hits;
    // One collider can give several contact points. Sorting brings its entries together for
    // `unique`, and sorting by seq and not by address makes the result follow the order of
    // registration.
    std::sort(hits.begin(), hits.end(), [](const PhysicsColliderState* a, const PhysicsColliderState* b) { return a->seq < b->seq; });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    for (PhysicsColliderState* c : hits) {
        // The same filters as in RaycastAll, applied after the duplicates are gone.
        if (!c->live) continue;
        int layer = c->component->Owner().Layer();
        if (layer < 0 || layer >= 32 || !((static_cast<unsigned>(layerMask) >> layer) & 1u)) continue;
        if (triggers == QueryTriggers::Ignore && c->builtTrigger) continue;
        found.push_back(c->component);
    }
    return found;
}
