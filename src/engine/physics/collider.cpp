/*
 * Ties a Collider component to the physics world: its state is registered on creation, passes on
 * shape changes and has the world forget it on destruction. Switching the trigger flag, the
 * enabled flag or the activation only marks the world's topology dirty; no Bullet object is
 * touched here. It also combines the surface values of two materials.
 */
#include <algorithm>

#include "engine/physics/physics_state.h"
#include "engine/physics/world.h"

PhysicsColliderState::PhysicsColliderState(Collider& owner) : component(&owner) {}

PhysicsColliderState::~PhysicsColliderState() {
    if (world) world->Forget(*this);
}

Collider::Collider() : Component(Kind::Collider), state_(std::make_unique<PhysicsColliderState>(*this)) {}

Collider::~Collider() = default;

void Collider::EngineCreated() { CurrentPhysicsWorld().Register(*state_); }

void Collider::EngineActivated(bool /*active*/) {
    if (state_->world) state_->world->MarkTopologyDirty();
}

void Collider::SetIsTrigger(bool trigger) {
    // Setting the value it already has must not mark the topology dirty.
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    if (state_->world) state_->world->MarkTopologyDirty();
}

void Collider::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (state_->world) state_->world->MarkTopologyDirty();
}

void Collider::SetMaterial(const PhysicsMaterial& material) { material_ = material; }

RigidBody* Collider::AttachedRigidBody() const { return Owner().GetComponentInParent<RigidBody>(); }

void Collider::ShapeChanged() {
    state_->shapeDirty = true;
    if (state_->world) state_->world->ColliderShapeChanged(*state_);
}

float PhysicsMaterial::Combine(float a, float b, PhysicsMaterialCombine modeA, PhysicsMaterialCombine modeB) {
    auto rank = [](PhysicsMaterialCombine m) {
        switch (m) {
            case PhysicsMaterialCombine::Average: return 0;
            case PhysicsMaterialCombine::Minimum: return 1;
            case PhysicsMaterialCombine::Multiply: return 2;
            case PhysicsMaterialCombine::Maximum: return 3;
        }
        return 0;
    };
    // The two materials may ask for different modes; the higher rank wins, whichever side it is
    // on. Average against Maximum with 0.2 and 0.6 gives 0.6, where two Averages would give 0.4.
    PhysicsMaterialCombine mode = rank(modeA) >= rank(modeB) ? modeA : modeB;
    switch (mode) {
        case PhysicsMaterialCombine::Minimum: return std::min(a, b);
        case PhysicsMaterialCombine::Maximum: return std::max(a, b);
        case PhysicsMaterialCombine::Multiply: return a * b;
        case PhysicsMaterialCombine::Average: break;
    }
    return (a + b) * 0.5f;
}
