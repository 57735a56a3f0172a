// Joints: the component, and how the world builds a Bullet constraint for each one and keeps it
// joined to the bodies it holds.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_state.h"
#include "engine/physics/world.h"
#include "platform/log.h"

namespace {
constexpr float kJointPositionCorrection = 0.8f;
}

// The world keeps plain pointers to joint states, so it has to be told before this one goes. The
// body of the destructor runs before the members are destroyed, so the constraint still exists
// while Forget works.
PhysicsJointState::~PhysicsJointState() {
    if (world) world->Forget(*this);
}

Joint::Joint(RigidBody* connectedBody, Vec3 anchor) : Component(Kind::Joint), connectedBody_(connectedBody), anchor_(anchor) {}

Joint::~Joint() = default;

// Creates the state on the first call and reuses it after that. No constraint is made here:
// ReconcileJoints does that once the bodies are in the world.
void Joint::EngineCreated() {
    if (!state_) state_ = std::make_unique<PhysicsJointState>(*this);
    CurrentPhysicsWorld().Register(*state_);
}

// Compares what each joint should be with what it is and changes just the difference, so running
// it again with nothing changed does nothing. Bodies must be built and placed first, because
// BuildJoint reads their current poses.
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
        // A constraint refers to its two bodies for life, so a changed body means a new one. It
        // must leave the world before it is freed, and before bodyA and bodyB are overwritten
        // below, since the removal unlinks the old pair.
        if (j->constraint && (j->bodyA != a || j->bodyB != b)) {
            RemoveJointFromWorld(*j);
            j->constraint.reset();
        }
        bool wanted = a && a->inWorld && (!b || b->inWorld) && a != b && joint.Owner().ActiveInHierarchy() &&
                      !joint.IsPendingRemoval() && (!connected || !connected->IsPendingRemoval());
        // The constraint is taken out but kept. If the same bodies come back it is added again
        // with its old frames, so they are pulled to the placement they had when it was built.
        if (!wanted) {
            RemoveJointFromWorld(*j);
            continue;
        }
        j->bodyA = a;
        j->bodyB = b;
        if (!j->constraint) BuildJoint(*j);
        if (j->constraint && !j->inWorld) {
            // The true turns off collisions between the two joined bodies, which often overlap at
            // the joint.
            world_->addConstraint(j->constraint.get(), true);
            j->inWorld = true;
            // One entry per joint on both sides: two joints between the same bodies give two
            // entries, and removing one joint erases one of them.
            if (b) {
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
    // Bullet bodies carry no scale, so it goes into the anchor: (0, 1, 0) on an object scaled by 2
    // lies 2 units from its origin.
    anchor *= joint.Owner().GetTransform().LossyScale();
    auto frameFor = [&](Vec3 axis, const btVector3& frameAxis) {
        if (!IsFinite(axis) || glm::length(axis) < 1e-6f) {
            warn("has an axis of no length: the default axis is used");
            axis = Vec3(frameAxis.x(), frameAxis.y(), frameAxis.z());
        }
        // Turns the constraint's working axis onto the wanted one: for a hinge with axis (1, 0,
        // 0), z goes to x by a quarter turn about y.
        btVector3 to = ToBt(glm::normalize(axis));
        btVector3 from = frameAxis;
        return btTransform(shortestArcQuat(from, to), ToBt(anchor));
    };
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
        // Expresses A's frame in B's space, so the joint starts without error. Without rotations,
        // A at x = 5, B at x = 3 and an anchor at x = 1 on A meet at world x = 6, which is x = 3
        // on B.
        btTransform frameB = j.bodyB->rb->getWorldTransform().inverse() * worldA * frameA;
        return std::make_unique<Constraint>(rbA, *j.bodyB->rb, frameA, frameB);
    };
    if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
        const HingeJointSettings& s = hinge->settings_;
        // A hinge turns about its frame's z.
        auto c = joinAt.template operator()<btHingeConstraint>(frameFor(s.axis, btVector3(0, 0, 1)));
        float lower = degrees(s.lowerLimit, -45.0f);
        float upper = degrees(s.upperLimit, 45.0f);
        // Bullet takes lower above upper as no limit at all. A missing lower limit (-45) with an
        // upper of -60 becomes -60 to -45.
        if (lower > upper) std::swap(lower, upper);
        c->setLimit(lower, upper);
        j.constraint = std::move(c);
    } else if (auto* cone = dynamic_cast<ConeTwistJoint*>(&joint)) {
        const ConeTwistJointSettings& s = cone->settings_;
        // A cone twists about its frame's x.
        auto c = joinAt.template operator()<btConeTwistConstraint>(frameFor(s.twistAxis, btVector3(1, 0, 0)));
        // Spans are measured to either side of the rest pose, so the sign is dropped and half a
        // turn is the most: -30 gives 30 degrees, 270 gives 180.
        auto span = [&](float v, float fallback) { return std::clamp(std::abs(degrees(v, fallback)), 0.0f, math::kPi); };
        c->setLimit(span(s.swingLimit1, 45.0f), span(s.swingLimit2, 45.0f), span(s.twistLimit, 20.0f));
        j.constraint = std::move(c);
    }
    // Limbs of different mass get the same fling: pull a stretched joint back together quickly.
    if (j.constraint) {
        for (int axis = 0; axis < 3; ++axis) j.constraint->setParam(BT_CONSTRAINT_ERP, kJointPositionCorrection, axis);
    }
}
