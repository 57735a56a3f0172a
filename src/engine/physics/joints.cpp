/*
 * Ties a joint's engine state to the physics world: EngineCreated makes and registers it, and its
 * destructor has the world forget it.
 */
#include "engine/physics/physics_state.h"
#include "engine/physics/world.h"

PhysicsJointState::~PhysicsJointState() {
    if (world) world->Forget(*this);
}

Joint::Joint(RigidBody* connectedBody, Vec3 anchor) : Component(Kind::Joint), connectedBody_(connectedBody), anchor_(anchor) {}

Joint::~Joint() = default;

void Joint::EngineCreated() {
    if (!state_) state_ = std::make_unique<PhysicsJointState>(*this);
    CurrentPhysicsWorld().Register(*state_);
}
