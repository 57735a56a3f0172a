// How the world builds what Bullet holds from the scene: which colliders are live and which body
// each joins, their shapes, the compound and mass of each body, and adding and removing them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/placement.h"
#include "engine/physics/shapes.h"
#include "engine/physics/world.h"
#include "platform/time.h"

namespace {

// Counts the ancestors: 0 for a root, 1 for its child. Reconcile sorts bodies by it.
int Depth(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

// Bullet's damping keeps (1 - d)^dt of the speed each step; drag asks for 1 - drag × dt.
float DampingForDrag(float drag) {
    // Solves (1 - d)^dt = 1 - drag × dt for d. If the step were 0.02 s, drag 5 would keep 0.9 per
    // step, so d = 1 - 0.9^50, about 0.995. Where drag × dt reaches 1, keep is 0 and d is 1, a
    // full stop.
    const float dt = Time::kPhysicsStep;
    float keep = std::max(0.0f, 1.0f - drag * dt);
    return math::Clamp01(1.0f - std::pow(keep, 1.0f / dt));
}

}  // namespace

// Decides what belongs where: which colliders are live, which body each one joins, and which
// Bullet objects must be (re)built.
void PhysicsWorld::Reconcile() {
    if (topologyDirty_) {
        topologyDirty_ = false;
        // Bodies come before colliders, because the collider pass reads the live flag settled
        // here. A body that has just become live is not added yet; the rebuild loop further down
        // picks it up for not being in the world.
        for (PhysicsBodyState* b : bodies_) {
            SceneObject& owner = b->component->Owner();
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
                if (RigidBody* rb = BodyAbove(component.Owner())) {
                    // A body that is not live counts as none, so its collider then stands in the
                    // world as a static one.
                    if (rb->state_->live) body = rb->state_.get();
                }
            }
            bool trigger = component.IsTrigger();
            bool unchanged = live == c->live && body == c->body && trigger == c->builtTrigger;
            // What did not change keeps its Bullet object, so its contacts are not disturbed.
            if (unchanged && !c->shapeDirty) continue;
            // Detach from where it was.
            RemoveColliderObject(*c);
            // Here c->body is still the old body; the new one is stored only after the collider
            // has left the old lists.
            if (c->body) {
                std::erase(c->body->triggers, c);
                auto& solids = c->body->solids;
                if (std::find(solids.begin(), solids.end(), c) != solids.end()) {
                    std::erase(solids, c);
                    // Out of the world before the compound's old child shape may be replaced.
                    RemoveBodyFromWorld(*c->body);
                    // The body that lost the collider must be rebuilt as well, even if the
                    // collider joins another.
                    c->body->shapeDirty = true;
                }
            }
            c->live = live;
            c->body = body;
            c->builtTrigger = trigger;
            if (!live) continue;
            const Transform& t = component.Owner().GetTransform();
            if (!EnsureShape(*c, t.LossyScale())) continue;
            c->watch.Record(t, body ? &body->component->Owner().GetTransform() : nullptr);
            if (body && !trigger) {
                auto& solids = body->solids;
                // Kept sorted by seq, so the compound's child order does not depend on when
                // colliders were switched on: 2 joining 1 and 3 gives 1, 2, 3.
                solids.insert(std::upper_bound(solids.begin(), solids.end(), c,
                                               [](const PhysicsColliderState* x, const PhysicsColliderState* y) {
                                                   return x->seq < y->seq;
                                               }),
                              c);
                body->shapeDirty = true;
            } else {
                if (body) body->triggers.push_back(c);
                // Triggers, and colliders without a body, get a Bullet object of their own instead
                // of a place in a compound.
                AddColliderObject(*c);
            }
        }
        writeBackOrderDirty_ = true;
        jointsDirty_ = true;
    }
    // Runs even when the topology is unchanged, since a shape or the kinematic mode may have
    // changed alone.
    for (PhysicsBodyState* b : bodies_) {
        if (b->live && (b->shapeDirty || b->modeDirty || !b->inWorld)) RebuildBody(*b);
    }
    // Must follow the rebuilds, which set this flag when they add or remove bodies.
    if (writeBackOrderDirty_) {
        writeBackOrderDirty_ = false;
        writeBackOrder_.clear();
        kinematicInWorld_.clear();
        for (PhysicsBodyState* b : bodies_) {
            // Sorted by the mode the body was added with, which can differ from a setting changed
            // since.
            if (b->inWorld) (b->builtKinematic ? kinematicInWorld_ : writeBackOrder_).push_back(b);
        }
        // Parents come before children, because moving a parent's transform carries its children
        // along. Depths 2, 0, 1 become 0, 1, 2, and equal depths keep the order of bodies_.
        std::stable_sort(writeBackOrder_.begin(), writeBackOrder_.end(),
                         [](const PhysicsBodyState* a, const PhysicsBodyState* b) { return a->depth < b->depth; });
    }
    // Last, because joints need their bodies in place, and the rebuilds above take joints out and
    // ask for this pass.
    if (jointsDirty_) ReconcileJoints();
}

// Builds the shape when there is none, when it is marked dirty, or when the scale differs from the
// one it was built for; otherwise the present shape stays.
bool PhysicsWorld::EnsureShape(PhysicsColliderState& c, Vec3 scale) {
    if (!c.shape || c.shapeDirty || ScaleDiffers(scale, c.builtScale)) {
        BuiltShape built = BuildColliderShape(*c.component, scale, c.warned);
        // This frees the old shape. Bullet holds plain pointers to shapes, so a compound using the
        // old one must be out of the world by now.
        c.shape = std::move(built.shape);
        // Lets a shape found inside a compound be traced back to its collider.
        c.shape->setUserPointer(&c);
        c.centerOffset = btTransform(btQuaternion::getIdentity(), ToBt(built.center));
        c.builtScale = scale;
        if (c.isMesh) {
            const SharedMesh& mesh = static_cast<MeshCollider*>(c.component)->GetMesh();
            // Which mesh the shape came from and at what version, so that a swapped or edited mesh
            // can be told from the built one. No mesh counts as version 0.
            c.builtMesh = mesh.get();
            c.builtMeshVersion = mesh ? mesh->Version() : 0;
        }
        c.shapeDirty = false;
        // The collider's own object would otherwise still point to the freed shape.
        if (c.object) c.object->setCollisionShape(c.shape.get());
    }
    return c.shape != nullptr;
}

void PhysicsWorld::AddColliderObject(PhysicsColliderState& c) {
    if (c.inWorld) return;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    // Bullet keeps the address of this record, so the state must stay where it is while the object
    // exists.
    c.record = {};
    c.record.body = c.body;
    c.record.collider = &c;
    c.record.owner = &c.component->Owner();
    c.record.trigger = c.builtTrigger;
    c.object->setUserPointer(&c.record);
    c.object->setCollisionShape(c.shape.get());
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // Overlaps are still detected, but nothing is pushed apart.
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
        // If the transform holds no finite pose, the one Bullet has for the body stands in.
        if (!FinitePose(bodyTransform, bodyPose)) bodyPose = c.body->rb->getWorldTransform();
        c.local = LocalOnBody(c, bodyTransform, bodyPose.inverse());
        // Placed from Bullet's pose of the body, not the scene's. With the body at x = 5 in the
        // scene but 4 in Bullet, a collider at 6 has offset 1 and is put at 5, so it keeps its
        // distance from the body.
        c.object->setWorldTransform(c.body->rb->getWorldTransform() * c.local);
    } else {
        btTransform pose = btTransform::getIdentity();
        if (!FinitePose(c.component->Owner().GetTransform(), pose)) WarnPlacement(c);
        c.object->setWorldTransform(pose * c.centerOffset);
    }
    // Group and mask have every bit set, so Bullet's group filter rejects no pair.
    world_->addCollisionObject(c.object.get(), -1, -1);
    c.inWorld = true;
}

// Takes the object out of the world but keeps it and its shape for the next AddColliderObject.
void PhysicsWorld::RemoveColliderObject(PhysicsColliderState& c) {
    if (!c.inWorld) return;
    world_->removeCollisionObject(c.object.get());
    c.inWorld = false;
}

// Builds in a fixed order: out of the world, compound, shape, mass, then back in with the
// triggers. Mass needs the finished compound for its inertia, and Bullet must not step a body
// whose shape is being replaced.
void PhysicsWorld::RebuildBody(PhysicsBodyState& body) {
    if (body.inWorld) RemoveBodyFromWorld(body);
    if (!body.live) return;
    const Transform& t = body.component->Owner().GetTransform();
    btTransform bodyPose;
    // A body with no finite pose stays where Bullet last had it, or starts at the origin if it was
    // never placed.
    if (!FinitePose(t, bodyPose)) bodyPose = body.placed ? body.rb->getWorldTransform() : btTransform::getIdentity();
    btTransform toBody = bodyPose.inverse();
    // The old compound goes here, before EnsureShape below may free child shapes it points to.
    body.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(body.solids.size()));
    for (PhysicsColliderState* c : body.solids) {
        const Transform& ct = c->component->Owner().GetTransform();
        EnsureShape(*c, ct.LossyScale());
        // The collider's pose in the body's frame, which is what a compound child needs.
        c->local = LocalOnBody(*c, t, toBody);
        body.compound->addChildShape(c->local, c->shape.get());
        c->watch.Record(ct, &t);
    }
    for (PhysicsColliderState* c : body.triggers) c->local = LocalOnBody(*c, t, toBody);
    // The shortest edge of any shape's bounding box, triggers included: a box of 2 × 0.1 × 1 gives
    // about 0.1. It stays infinite with no shapes.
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
    UpdateMassProperties(body);
    AddBodyToWorld(body);
    // RemoveBodyFromWorld took the triggers out along with the body; they return after it, since
    // they are placed relative to its Bullet pose.
    for (PhysicsColliderState* c : body.triggers) AddColliderObject(*c);
}

void PhysicsWorld::UpdateMassProperties(PhysicsBodyState& body) {
    btRigidBody& rb = *body.rb;
    const RigidBodySettings& s = body.component->settings_;
    int flags = rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (s.isKinematic) {
        // To Bullet, mass 0 means that forces and contacts do not move the body.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0, 0, 0);
        if (!body.solids.empty() && body.compound) body.compound->calculateLocalInertia(s.mass, inertia);
        // No solid shape, or one flat enough to have no inertia: turn like a ball of unit size.
        float fallback = 0.1f * s.mass;
        // The fallback is the inertia of a solid ball of diameter 1: 0.4 × m × 0.5² = 0.1 × m. The
        // negated comparison also catches NaN, which fails any comparison. Axes are judged one by
        // one, so a sound value is kept beside a replaced one.
        for (int i = 0; i < 3; ++i) {
            if (!(inertia[i] > 1e-6f * s.mass) || !std::isfinite(inertia[i])) inertia[i] = fallback;
        }
        rb.setMassProps(s.mass, inertia);
        rb.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Lets a body that was kinematic sleep again. It has to be forced, as Bullet's plain
        // setter does not leave DISABLE_DEACTIVATION.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    // With this flag, setting gravity on the Bullet world leaves the body's own value, given next,
    // alone.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(s.useGravity && !s.isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
    rb.setDamping(DampingForDrag(s.drag), DampingForDrag(s.angularDrag));
    // A factor of 0 blocks an axis and 1 leaves it free: freezing position Y alone gives (1, 0,
    // 1).
    auto factor = [&](RigidBodyConstraints x, RigidBodyConstraints y, RigidBodyConstraints z) {
        return btVector3(HasConstraint(s.constraints, x) ? 0.0f : 1.0f, HasConstraint(s.constraints, y) ? 0.0f : 1.0f,
                         HasConstraint(s.constraints, z) ? 0.0f : 1.0f);
    };
    rb.setLinearFactor(factor(RigidBodyConstraints::FreezePositionX, RigidBodyConstraints::FreezePositionY,
                              RigidBodyConstraints::FreezePositionZ));
    rb.setAngularFactor(factor(RigidBodyConstraints::FreezeRotationX, RigidBodyConstraints::FreezeRotationY,
                               RigidBodyConstraints::FreezeRotationZ));
    rb.updateInertiaTensor();
    // The body was added in the other mode, so Reconcile has to take it out and add it again.
    if (body.builtKinematic != s.isKinematic) body.modeDirty = true;
}

void PhysicsWorld::AddBodyToWorld(PhysicsBodyState& body) {
    if (body.inWorld) return;
    // Recorded before UpdateMassProperties runs again below, which would otherwise see a
    // difference and mark the mode dirty.
    body.builtKinematic = body.component->settings_.isKinematic;
    world_->addRigidBody(body.rb.get(), -1, -1);
    // addRigidBody hands dynamic bodies the world's gravity; ours honours useGravity.
    UpdateMassProperties(body);
    body.inWorld = true;
    body.modeDirty = false;
    SyncBody(body, true);
    writeBackOrderDirty_ = true;
    jointsDirty_ = true;
}

// Joints go first, because Bullet's constraints refer to the rigid body. Joints and triggers are
// taken out even if the body itself is not in the world, and the flags set at the end make
// Reconcile restore what still applies.
void PhysicsWorld::RemoveBodyFromWorld(PhysicsBodyState& body) {
    for (PhysicsJointState* j : joints_) {
        if (j->bodyA == &body || j->bodyB == &body) RemoveJointFromWorld(*j);
    }
    for (PhysicsColliderState* c : body.triggers) RemoveColliderObject(*c);
    if (body.inWorld) {
        world_->removeRigidBody(body.rb.get());
        body.inWorld = false;
    }
    writeBackOrderDirty_ = true;
    jointsDirty_ = true;
}
