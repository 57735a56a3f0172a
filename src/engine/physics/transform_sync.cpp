// Keeping Bullet and the scene in step: moved transforms go to their bodies and colliders before
// a step, and dynamic bodies' poses come back to their transforms after it.
#include <algorithm>

#include "engine/physics/placement.h"
#include "engine/physics/world.h"
#include "platform/log.h"

// The world is taken from the component's own state, so a body or collider that has not been
// registered, or was forgotten, is passed over. Nothing in Bullet is touched here: the component
// is only listed for the next SyncTransforms.
void PhysicsWorld::Notice(Component& component) {
    switch (component.GetKind()) {
        case Component::Kind::RigidBody: {
            PhysicsBodyState& body = *static_cast<RigidBody&>(component).state_;
            if (body.world) body.world->Queue(body);
            break;
        }
        case Component::Kind::Collider: {
            PhysicsColliderState& collider = *static_cast<Collider&>(component).state_;
            if (collider.world) collider.world->Queue(collider);
            break;
        }
        default: break;
    }
}

// Lets code such as the removal queue report a change without including the physics world.
void TellPhysicsOfChange(Component& component) { PhysicsWorld::Notice(component); }

// The flag mirrors membership of the list, so repeated notices between two syncs add one entry,
// and Forget knows from it whether there is a pointer to erase.
void PhysicsWorld::Queue(PhysicsBodyState& body) {
    if (body.queued) return;
    body.queued = true;
    bodiesToCheck_.push_back(&body);
}

void PhysicsWorld::Queue(PhysicsColliderState& collider) {
    if (collider.queued) return;
    collider.queued = true;
    collidersToCheck_.push_back(&collider);
}

// Only what was queued is looked at, in the order of the full lists (bodies first, then colliders
// in creation order), so Bullet is handed the same poses and bounds in the same order as if every
// one were checked. What has caught up with its transforms waits for their next change; the rest
// stays queued.
void PhysicsWorld::SyncTransforms() {
    if (!bodiesToCheck_.empty()) {
        // After the swap bodiesToCheck_ is empty, since the scratch list was cleared by the last
        // pass. The loop can then put unfinished bodies back without disturbing the list it walks.
        bodiesChecked_.swap(bodiesToCheck_);
        std::sort(bodiesChecked_.begin(), bodiesChecked_.end(),
                  [](const PhysicsBodyState* a, const PhysicsBodyState* b) { return a->order < b->order; });
        for (PhysicsBodyState* b : bodiesChecked_) {
            // A leaving body is only flagged here; Prepare sees the flag after this pass and
            // reconciles again.
            if (b->live && b->component->IsPendingRemoval()) topologyDirty_ = true;
            if (b->inWorld && !b->watch.Unchanged()) SyncBody(*b, false);
            // Tested a second time because SyncBody records the watch. A body that is not in the
            // world yet was not synced, so if it has moved it stays listed.
            if (b->watch.Unchanged()) {
                // Without this reset, Queue would turn away the next notice and the move would be
                // missed.
                b->queued = false;
                b->component->Owner().GetTransform().AwaitChange();
            } else {
                bodiesToCheck_.push_back(b);
            }
        }
        bodiesChecked_.clear();
    }
    // Colliders come after bodies because a trigger's world pose is computed from its body's
    // Bullet pose, which SyncBody has just set.
    if (!collidersToCheck_.empty()) {
        collidersChecked_.swap(collidersToCheck_);
        std::sort(collidersChecked_.begin(), collidersChecked_.end(),
                  [](const PhysicsColliderState* a, const PhysicsColliderState* b) { return a->seq < b->seq; });
        for (PhysicsColliderState* c : collidersChecked_) {
            SyncCollider(*c);
            // A collider that returned early for a new body or a new scale has no fresh record in
            // its watch, so it stays listed for the next pass.
            if (!c->isMesh && c->watch.Unchanged()) {
                c->queued = false;
                c->component->Owner().GetTransform().AwaitChange();
            } else {
                collidersToCheck_.push_back(c);
            }
        }
        collidersChecked_.clear();
    }
}

// Applies a plain move directly. Anything structural (leaving, another mesh, another body, another
// scale) only raises dirty flags and returns, leaving the work to Reconcile.
void PhysicsWorld::SyncCollider(PhysicsColliderState& c) {
    if (!c.live) return;
    Collider& component = *c.component;
    if (component.IsPendingRemoval()) {
        topologyDirty_ = true;
        return;
    }
    if (c.isMesh) {
        const SharedMesh& mesh = static_cast<MeshCollider*>(&component)->GetMesh();
        // The pointer catches a swapped mesh, the version an edit of the same mesh in place. This
        // runs before the watch test because neither needs a move.
        if (mesh.get() != c.builtMesh || (mesh && mesh->Version() != c.builtMeshVersion)) {
            ColliderShapeChanged(c);
            return;
        }
    }
    if (c.watch.Unchanged()) return;
    // Moved relative to its body, or (static) in the world; it may also have changed parents.
    const Transform& t = component.Owner().GetTransform();
    RigidBody* rb = BodyAbove(component.Owner());
    // A body that is not live counts as none, so the collider is compared as a static one.
    PhysicsBodyState* body = (rb && rb->state_->live) ? rb->state_.get() : nullptr;
    if (body != c.body) {
        topologyDirty_ = true;
        return;
    }
    Vec3 pos = t.Position();
    Quat rot = t.Rotation();
    Vec3 scale = t.LossyScale();
    if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(scale)) {
        WarnPlacement(c);
        // The bad placement is still recorded as seen, while the collider keeps the pose it had in
        // Bullet.
        c.watch.Record(t, body ? &body->component->Owner().GetTransform() : nullptr);
        return;
    }
    // Shapes are built for one scale, so a new scale needs a new shape, not a new pose.
    if (ScaleDiffers(scale, c.builtScale)) {
        ColliderShapeChanged(c);
        return;
    }
    btTransform pose(ToBt(rot), ToBt(pos));
    if (body) {
        const Transform& bt = body->component->Owner().GetTransform();
        // The pose within the body. With no rotation, a body at (10, 0, 0), a collider at (12, 1,
        // 0) and a centre offset of (0, 0.5, 0) give (2, 1.5, 0).
        c.local = PoseOf(bt).inverse() * pose * c.centerOffset;
        c.watch.Record(t, &bt);
        // A collider that has a body and its own object in the world is placed there directly; a
        // solid one is a child of the compound instead.
        if (c.inWorld) {
            c.object->setWorldTransform(body->rb->getWorldTransform() * c.local);
        } else if (body->compound) {
            // A solid part of the compound moved on its body.
            auto it = std::find(body->solids.begin(), body->solids.end(), &c);
            if (it != body->solids.end()) {
                // The position in solids is used as the child index, so both must keep the same
                // order or another part would move. The last argument has Bullet recompute the
                // compound's bounds.
                body->compound->updateChildTransform(static_cast<int>(it - body->solids.begin()), c.local, true);
            }
        }
    } else {
        c.watch.Record(t, nullptr);
        c.object->setWorldTransform(pose * c.centerOffset);
        // Bounds are refreshed at once so that a query made after Prepare, with no step between,
        // finds the collider in its new place.
        world_->updateSingleAabb(c.object.get());
    }
}

// Moves a body to its transform's pose. With `force` the pose counts as a placement, so no sweep
// is recorded for a kinematic body.
void PhysicsWorld::SyncBody(PhysicsBodyState& body, bool force) {
    const Transform& t = body.component->Owner().GetTransform();
    Vec3 pos = t.Position();
    Quat rot = t.Rotation();
    Vec3 scale = t.LossyScale();
    body.watch.Record(t, nullptr);
    if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(scale)) {
        if (!(body.warned & kWarnPlacement)) {
            body.warned |= kWarnPlacement;
            Log::Warning("RigidBody on '" + body.component->Owner().Name() +
                         "' has a placement that is not a number: its last placement is kept");
        }
        // A body never placed before has no earlier pose to keep, so it starts unrotated at the
        // origin.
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
        // Read before setWorldTransform overwrites it, and only for the first move in a step. If a
        // query syncs a move from x = 0 to 1 and the step then syncs 1 to 3, the sweep still
        // starts at 0.
        body.sweepFrom = rb.getWorldTransform();
        body.moveRecorded = true;
        // Placed since an earlier move in this step, it is listed already.
        if (std::find(movedKinematic_.begin(), movedKinematic_.end(), &body) == movedKinematic_.end()) {
            movedKinematic_.push_back(&body);
        }
    }
    rb.setWorldTransform(pose);
    // A kinematic body's step from here is its velocity; a first placement or a moved dynamic
    // body is a jump, not a motion.
    if (force || !body.placed || !body.builtKinematic) rb.setInterpolationWorldTransform(pose);
    // A sleeping dynamic body would otherwise stay asleep where it was put, even in mid-air.
    if (!body.builtKinematic) rb.activate(true);
    body.placed = true;
    body.lastGoodPosition = pos;
    body.lastGoodRotation = rot;
    if (ScaleDiffers(scale, body.builtScale)) {
        body.shapeDirty = true;
        // The body's scale reaches its colliders' shapes, so all of them are marked along with the
        // body.
        for (PhysicsColliderState* c : body.solids) c->shapeDirty = true;
        for (PhysicsColliderState* c : body.triggers) c->shapeDirty = true;
        topologyDirty_ = true;
    }
    PlaceBodyTriggers(body);
}

// Triggers are separate collision objects, not parts of the compound, so Bullet does not carry
// them along with the body.
void PhysicsWorld::PlaceBodyTriggers(PhysicsBodyState& body) {
    for (PhysicsColliderState* c : body.triggers) {
        if (!c->inWorld) continue;
        c->object->setWorldTransform(body.rb->getWorldTransform() * c->local);
    }
}

// Parents are written first: moving a parent's transform also moves its children, and an active
// child then gets its own world pose on top.
void PhysicsWorld::WriteBack() {
    for (PhysicsBodyState* b : writeBackOrder_) {
        btRigidBody& rb = *b->rb;
        if (rb.isActive()) {
            const btTransform& pose = rb.getWorldTransform();
            Vec3 pos = FromBt(pose.getOrigin());
            Quat rot = FromBt(pose.getRotation());
            // Velocities are checked too, since a bad one would spoil the pose in the next step.
            if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(FromBt(rb.getLinearVelocity())) ||
                !IsFinite(FromBt(rb.getAngularVelocity()))) {
                if (!(b->warned & kWarnExploded)) {
                    b->warned |= kWarnExploded;
                    Log::Warning("RigidBody on '" + b->component->Owner().Name() +
                                 "' left the range of numbers: put back at rest where it last was");
                }
                btTransform good(ToBt(b->lastGoodRotation), ToBt(b->lastGoodPosition));
                rb.setWorldTransform(good);
                rb.setInterpolationWorldTransform(good);
                // The velocities are cleared with the pose, or the bad values would throw the body
                // out again.
                rb.setLinearVelocity(btVector3(0, 0, 0));
                rb.setAngularVelocity(btVector3(0, 0, 0));
                pos = b->lastGoodPosition;
                rot = b->lastGoodRotation;
            }
            Transform& t = b->component->Owner().GetTransform();
            t.SetPosition(pos);
            t.SetRotation(rot);
            b->lastGoodPosition = pos;
            b->lastGoodRotation = rot;
        }
        // Recorded after the write, so the next sync does not take the simulation's own result for
        // a move made by the scene, which would place and wake the body again.
        b->watch.Record(b->component->Owner().GetTransform(), nullptr);
        PlaceBodyTriggers(*b);
    }
}
