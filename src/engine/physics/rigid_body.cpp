/*
 * Implements the rigid body component on top of a Bullet body owned by its state object. Changed
 * settings are checked, stored in settings_ and announced to the world through BodyModeChanged,
 * while velocities and forces go straight to Bullet. The Bullet body exists from the constructor
 * on, so these calls work before EngineCreated registers the state. A setter given bad input warns
 * once per kind and keeps the old value.
 */
#include <cmath>

#include "engine/physics/physics_state.h"
#include "engine/physics/world.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {

// Settings that cannot work are put right here; the warning waits until the owner is known.
RigidBodySettings Sanitized(RigidBodySettings s, std::string& problem) {
    // The isfinite test is needed beside the comparison: NaN <= 0 is false, so NaN would otherwise
    // pass as a valid mass.
    if (!std::isfinite(s.mass) || s.mass <= 0) {
        problem = "has a mass that is not positive (" + std::to_string(s.mass) + "): a mass of 1 is used";
        s.mass = 1.0f;
    }
    if (!std::isfinite(s.drag) || s.drag < 0) {
        // Only the first problem found is kept for the warning, but each bad value is still
        // replaced: a mass of -1 with a NaN drag is reported as a mass problem and yields mass 1
        // and drag 0.
        if (problem.empty()) problem = "has a drag that is not a positive number: no drag is used";
        s.drag = 0.0f;
    }
    if (!std::isfinite(s.angularDrag) || s.angularDrag < 0) {
        if (problem.empty()) problem = "has an angular drag that is not a positive number: 0.05 is used";
        s.angularDrag = 0.05f;
    }
    return s;
}

// A state that is not registered yet has no world of its own, so early calls go to the current
// one.
PhysicsWorld& WorldOf(const PhysicsBodyState& state) { return state.world ? *state.world : CurrentPhysicsWorld(); }

// kind is a bit in warned, so a repeated mistake is logged once per body. Drag and angular drag
// share a bit: after a warning about one, a bad value for the other is ignored silently.
bool Warn(PhysicsBodyState& state, unsigned kind, const std::string& text) {
    if (!(state.warned & kind)) {
        state.warned |= kind;
        Log::Warning("RigidBody on '" + state.component->Owner().Name() + "' " + text);
    }
    return false;
}

// A factor of 0 removes the motion along its axis: (3, 4, 5) with (1, 0, 1) gives (3, 0, 5).
// Bullet's velocity setters do not apply the factors themselves.
btVector3 Masked(const btVector3& v, const btVector3& factor) { return v * factor; }

}  // namespace

// Bullet needs a shape from the start, so the small sphere serves until there is a real one. No
// motion state is passed, so the pose has to be read from the body's world transform.
PhysicsBodyState::PhysicsBodyState(RigidBody& owner, float mass) : component(&owner) {
    standIn = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, standIn.get());
    rb = std::make_unique<btRigidBody>(info);
    // Bullet keeps this raw address, so the state must stay at one place in memory for as long as
    // the body is in use.
    rb->setUserPointer(&record);
    record.body = this;
    record.hasSolidShape = false;
}

PhysicsBodyState::~PhysicsBodyState() {
    // This runs before the members are destroyed, so the world can let go of the Bullet body and
    // shapes while they still exist.
    if (world) world->Forget(*this);
}

RigidBody::RigidBody(RigidBodySettings settings) : Component(Kind::RigidBody) {
    std::string problem;
    settings_ = Sanitized(settings, problem);
    state_ = std::make_unique<PhysicsBodyState>(*this, settings_.mass);
    state_->settingsProblem = problem;
    CurrentPhysicsWorld().BodyModeChanged(*state_);
}

RigidBody::~RigidBody() = default;

void RigidBody::EngineCreated() { CurrentPhysicsWorld().Register(*state_); }

void RigidBody::EngineActivated(bool /*active*/) {
    // Only marks the change for the world to handle. A body that is not registered has nothing to
    // mark.
    if (state_->world) state_->world->MarkTopologyDirty();
}

void RigidBody::SetMass(float mass) {
    if (!std::isfinite(mass) || mass <= 0) {
        Warn(*state_, kWarnMass, "was given a mass that is not positive: the mass stays " + std::to_string(settings_.mass));
        return;
    }
    settings_.mass = mass;
    WorldOf(*state_).BodyModeChanged(*state_);
}

void RigidBody::SetIsKinematic(bool kinematic) {
    if (settings_.isKinematic == kinematic) return;
    settings_.isKinematic = kinematic;
    // A body that turns dynamic starts from rest instead of flying off with velocity left over
    // from its kinematic time.
    if (!kinematic) {
        state_->rb->setLinearVelocity(btVector3(0, 0, 0));
        state_->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    WorldOf(*state_).BodyModeChanged(*state_);
}

void RigidBody::SetUseGravity(bool useGravity) {
    settings_.useGravity = useGravity;
    WorldOf(*state_).BodyModeChanged(*state_);
}

void RigidBody::SetDrag(float drag) {
    if (!std::isfinite(drag) || drag < 0) {
        Warn(*state_, kWarnDrag, "was given a drag that is not a positive number: ignored");
        return;
    }
    settings_.drag = drag;
    WorldOf(*state_).BodyModeChanged(*state_);
}

void RigidBody::SetAngularDrag(float angularDrag) {
    if (!std::isfinite(angularDrag) || angularDrag < 0) {
        Warn(*state_, kWarnDrag, "was given an angular drag that is not a positive number: ignored");
        return;
    }
    settings_.angularDrag = angularDrag;
    WorldOf(*state_).BodyModeChanged(*state_);
}

void RigidBody::SetConstraints(RigidBodyConstraints constraints) {
    settings_.constraints = constraints;
    // Must stay ahead of the masking below, which reads the factors back from the Bullet body.
    WorldOf(*state_).BodyModeChanged(*state_);
    // What was already moving along a newly frozen axis stops.
    btRigidBody& rb = *state_->rb;
    rb.setLinearVelocity(Masked(rb.getLinearVelocity(), rb.getLinearFactor()));
    rb.setAngularVelocity(Masked(rb.getAngularVelocity(), rb.getAngularFactor()));
}

Vec3 RigidBody::Velocity() const { return FromBt(state_->rb->getLinearVelocity()); }

void RigidBody::SetVelocity(Vec3 velocity) {
    if (!IsFinite(velocity)) {
        Warn(*state_, kWarnVelocity, "was given a velocity that is not a number: ignored");
        return;
    }
    if (settings_.isKinematic) return;  // a kinematic body moves with its transform only
    btRigidBody& rb = *state_->rb;
    rb.setLinearVelocity(Masked(ToBt(velocity), rb.getLinearFactor()));
    // Setting a velocity does not wake a sleeping body in Bullet, and a sleeping body is not
    // moved, so it is woken here.
    rb.activate(true);
}

Vec3 RigidBody::AngularVelocity() const { return FromBt(state_->rb->getAngularVelocity()); }

void RigidBody::SetAngularVelocity(Vec3 angularVelocity) {
    if (!IsFinite(angularVelocity)) {
        Warn(*state_, kWarnVelocity, "was given an angular velocity that is not a number: ignored");
        return;
    }
    if (settings_.isKinematic) return;
    btRigidBody& rb = *state_->rb;
    rb.setAngularVelocity(Masked(ToBt(angularVelocity), rb.getAngularFactor()));
    rb.activate(true);
}

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    if (!IsFinite(force)) {
        Warn(*state_, kWarnForce, "was given a force that is not a number: ignored");
        return;
    }
    if (settings_.isKinematic) return;
    btRigidBody& rb = *state_->rb;
    btVector3 f = ToBt(force);
    // Forces act over the coming step, impulses change the velocity at once. The two modes that
    // ignore mass multiply by it to cancel Bullet's division: a velocity change of 3 on a mass of
    // 2 becomes an impulse of 6, and 6 / 2 is 3 again.
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(f); break;
        case ForceMode::Acceleration: rb.applyCentralForce(f * settings_.mass); break;
        case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: rb.applyCentralImpulse(f * settings_.mass); break;
    }
    rb.activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    if (!IsFinite(torque)) {
        Warn(*state_, kWarnForce, "was given a torque that is not a number: ignored");
        return;
    }
    if (settings_.isKinematic) return;
    btRigidBody& rb = *state_->rb;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: rb.applyTorque(t); break;
        case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
        // Bullet divides torque by an inertia tensor, not by one mass, so the modes that ignore
        // mass change the angular velocity directly. An acceleration adds one physics step's worth
        // per call: 10 with a step of 0.02 would add 0.2.
        case ForceMode::Acceleration:
            rb.setAngularVelocity(rb.getAngularVelocity() + Masked(t * Time::kPhysicsStep, rb.getAngularFactor()));
            break;
        case ForceMode::VelocityChange:
            rb.setAngularVelocity(rb.getAngularVelocity() + Masked(t, rb.getAngularFactor()));
            break;
    }
    rb.activate(true);
}

Vec3 RigidBody::Position() const {
    // Until the body has been placed, Bullet still holds the identity pose it was built with, so
    // the transform answers instead.
    return state_->placed ? FromBt(state_->rb->getWorldTransform().getOrigin()) : GetTransform().Position();
}

Quat RigidBody::Rotation() const {
    return state_->placed ? FromBt(state_->rb->getWorldTransform().getRotation()) : GetTransform().Rotation();
}

// A body that Bullet merely considers ready for sleep still counts as awake.
bool RigidBody::IsSleeping() const { return state_->rb->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::WakeUp() {
    if (!settings_.isKinematic) state_->rb->activate(true);
}
