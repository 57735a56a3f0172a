/*
 * Keeps the lists of bodies, colliders and joints, decides which pairs may meet, and runs the
 * step. Registering only lists a state and raises dirty flags; its Bullet side is built later,
 * when Prepare reconciles. Forgetting acts at once and clears the raw pointers held to the state
 * in the lists and by other states. The creation numbers given at registration keep the order of
 * processing stable and let colliders be found by binary search.
 */
#include "engine/physics/world.h"

#include <algorithm>

#include "engine/engine.h"
#include "platform/log.h"

PhysicsWorld& CurrentPhysicsWorld() { return Engine::Current().System<PhysicsWorld>(); }

// Each loop walks a copy because Forget erases from the list itself. Joints go first, as their
// constraints refer to the bodies.
PhysicsWorld::~PhysicsWorld() {
    for (PhysicsJointState* j : std::vector<PhysicsJointState*>(joints_)) Forget(*j);
    for (PhysicsColliderState* c : std::vector<PhysicsColliderState*>(colliders_)) Forget(*c);
    for (PhysicsBodyState* b : std::vector<PhysicsBodyState*>(bodies_)) Forget(*b);
}

// ---- registration ----

void PhysicsWorld::Register(PhysicsBodyState& body) {
    if (body.world) return;
    body.world = this;
    // A problem found before the body had a world is reported now, once.
    if (!body.settingsProblem.empty()) {
        Log::Warning("RigidBody on '" + body.component->Owner().Name() + "' " + body.settingsProblem);
        body.settingsProblem.clear();
    }
    // Numbers only grow, so sorting by them gives creation order however the bodies were queued.
    body.order = nextBodyOrder_++;
    bodies_.push_back(&body);
    Queue(body);
    topologyDirty_ = true;
}

void PhysicsWorld::Register(PhysicsColliderState& collider) {
    if (collider.world) return;
    collider.world = this;
    // Appending with a growing number keeps colliders_ sorted by seq, which the binary searches in
    // Forget and FindCollider need.
    collider.seq = nextSeq_++;
    // Settled once here, so that SyncCollider can cast on the flag alone.
    collider.isMesh = dynamic_cast<MeshCollider*>(collider.component) != nullptr;
    colliders_.push_back(&collider);
    Queue(collider);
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
    // The constraint leaves the Bullet world before it is freed, since the world holds a plain
    // pointer to it.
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
            // Taken out of the list first, so the rebuild no longer finds this collider among the
            // body's solids.
            std::erase(body->solids, &collider);
            // The compound still points at this collider's shape: rebuild it before the shape goes.
            RebuildBody(*body);
        }
        collider.body = nullptr;
    }
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), collider.seq,
                               [](const PhysicsColliderState* c, unsigned long long seq) { return c->seq < seq; });
    if (it != colliders_.end() && *it == &collider) colliders_.erase(it);
    if (collider.queued) std::erase(collidersToCheck_, &collider);
    collider.queued = false;
    collider.world = nullptr;
    collider.live = false;
}

void PhysicsWorld::Forget(PhysicsBodyState& body) {
    if (body.world != this) return;
    // A constraint refers to its bodies, so it must go before this one does. The joints stay
    // registered, and jointsDirty_ has them looked at again.
    for (PhysicsJointState* j : joints_) {
        if (j->bodyA == &body || j->bodyB == &body) {
            RemoveJointFromWorld(*j);
            j->constraint.reset();
            j->bodyA = j->bodyB = nullptr;
        }
    }
    RemoveBodyFromWorld(body);
    // Its colliders become static or join a body further up at the next step.
    for (PhysicsColliderState* c : body.solids) {
        c->body = nullptr;
        c->live = false;
    }
    for (PhysicsColliderState* c : body.triggers) {
        // Unlike solids, triggers have their own objects in the world, which must be taken out one
        // by one.
        RemoveColliderObject(*c);
        c->body = nullptr;
        c->live = false;
    }
    body.solids.clear();
    body.triggers.clear();
    if (body.rb) body.rb->setCollisionShape(body.standIn.get());
    body.compound.reset();
    // Other bodies name this one in their linked lists, which PairAllowed compares by pointer.
    for (PhysicsBodyState* other : bodies_) std::erase(other->linked, &body);
    std::erase(bodies_, &body);
    std::erase(writeBackOrder_, &body);
    std::erase(kinematicInWorld_, &body);
    std::erase(movedKinematic_, &body);
    if (body.queued) std::erase(bodiesToCheck_, &body);
    body.queued = false;
    body.world = nullptr;
    topologyDirty_ = true;
    jointsDirty_ = true;
}

void PhysicsWorld::ComponentRemoved(Component& component) {
    switch (component.GetKind()) {
        case Component::Kind::RigidBody: Forget(*static_cast<RigidBody&>(component).state_); break;
        case Component::Kind::Collider: Forget(*static_cast<Collider&>(component).state_); break;
        case Component::Kind::Joint:
            // A joint may have no state, so that is tested before it is forgotten.
            if (auto& joint = static_cast<Joint&>(component); joint.state_) Forget(*joint.state_);
            break;
        default: break;
    }
}

void PhysicsWorld::BodyModeChanged(PhysicsBodyState& body) {
    // At once, so that an impulse right after setting a body free is not lost.
    UpdateMassProperties(body);
}

// Only marks the shape, so several changes before the next step share one rebuild.
void PhysicsWorld::ColliderShapeChanged(PhysicsColliderState& collider) {
    collider.shapeDirty = true;
    topologyDirty_ = true;
}

// ---- settings ----

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    // The limits guard both the array index and the shift, as each entry has 32 bits.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Warning("IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                     ") ignored: layers are numbered 0 to 31");
        return;
    }
    // Called for both directions to keep the matrix symmetric: ignoring 3 and 5 sets bit 5 in
    // entry 3 and bit 3 in entry 5, so LayersIgnored needs to read just one entry.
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
    // Bullet bodies carry their own gravity, and the world hands a new value only to active ones,
    // so every registered body is updated as well.
    for (PhysicsBodyState* b : bodies_) UpdateMassProperties(*b);
}

// Gives the same answer whichever way round the pair comes, provided linked bodies list each
// other, since only a's list is searched.
bool PhysicsWorld::PairAllowed(const PhysicsObjectRecord& a, const PhysicsObjectRecord& b) const {
    if (a.body && a.body == b.body) return false;
    // Two colliders without bodies are both static, so they are not paired even if one is a
    // trigger.
    if (!a.body && !b.body) return false;
    if ((!a.trigger && !a.hasSolidShape) || (!b.trigger && !b.hasSolidShape)) return false;
    bool aDynamic = a.body && !a.body->builtKinematic;
    bool bDynamic = b.body && !b.body->builtKinematic;
    // Two solids need a dynamic body between them: a kinematic platform and a static floor are
    // refused, but the pair is let through if either is a trigger.
    if (!a.trigger && !b.trigger && !aDynamic && !bDynamic) return false;
    if (LayersIgnored(a.owner->Layer(), b.owner->Layer())) return false;
    if (a.body && b.body) {
        const auto& linked = a.body->linked;
        if (std::find(linked.begin(), linked.end(), b.body) != linked.end()) return false;
    }
    return true;
}

PhysicsColliderState* PhysicsWorld::FindCollider(unsigned long long seq) const {
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), seq,
                               [](const PhysicsColliderState* c, unsigned long long s) { return c->seq < s; });
    // The search stops at the first seq not below the wanted one, so equality must be checked.
    // With 2, 5 and 9 listed, 5 is found, while 6 stops at 9 and gives null.
    return (it != colliders_.end() && (*it)->seq == seq) ? *it : nullptr;
}

// ---- the step ----

void PhysicsWorld::PhysicsStep(float dt) {
    Prepare();
    // After Prepare the two lists hold exactly the dynamic and the kinematic bodies in the world.
    for (PhysicsBodyState* b : writeBackOrder_) b->velocityBeforeStep = FromBt(b->rb->getLinearVelocity());
    // With zero substeps Bullet advances once by exactly dt and carries no leftover time into the
    // next call.
    world_->stepSimulation(dt, 0, dt);
    // A kinematic body's velocity is what its transform did during this step.
    for (PhysicsBodyState* b : kinematicInWorld_) b->velocityBeforeStep = FromBt(b->rb->getLinearVelocity());
    WriteBack();
    // Must follow WriteBack and precede Detect, which works from the refreshed pairs.
    RefreshPairs();
    // Moves may have been listed over several syncs, so creation order is restored before contacts
    // are detected.
    std::sort(movedKinematic_.begin(), movedKinematic_.end(),
              [](const PhysicsBodyState* a, const PhysicsBodyState* b) { return a->order < b->order; });
    contacts_.Detect(*this);
    contacts_.Deliver(*this);
    // Flags and list are cleared together, so the next move starts a new sweep.
    for (PhysicsBodyState* b : movedKinematic_) b->moveRecorded = false;
    movedKinematic_.clear();
}

void PhysicsWorld::Prepare() {
    // Runs first so that new bodies and colliders can have Bullet objects before their transforms
    // are synced; the sync may then uncover changes that need a second pass.
    Reconcile();
    SyncTransforms();
    if (topologyDirty_) Reconcile();
}

void PhysicsWorld::RefreshPairs() {
    // Dynamic bodies moved after Bullet's own pair update; the exact contact test needs today's
    // pairs. Nothing else moves during a step, so with every dynamic body asleep the pairs stand.
    bool anyMoved = std::any_of(writeBackOrder_.begin(), writeBackOrder_.end(),
                                [](const PhysicsBodyState* b) { return b->rb->isActive(); });
    if (!anyMoved) return;
    // Pairs are computed from the bounds, so the bounds come first.
    world_->updateAabbs();
    world_->computeOverlappingPairs();
}
