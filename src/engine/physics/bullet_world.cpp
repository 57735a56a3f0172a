#include "engine/physics/bullet_world.h"

#include "engine/physics/world.h"

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    auto* a = RecordOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
    auto* b = RecordOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
    return a && b && world->PairAllowed(*a, *b);
}

bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    auto* ra = RecordOf(a);
    auto* rb = RecordOf(b);
    if (ra && rb) {
        if (ra->trigger || rb->trigger || !world_->PairAllowed(*ra, *rb)) return false;
    }
    return btCollisionDispatcher::needsCollision(a, b);
}

bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                      const btCollisionObjectWrapper* wrap1, int, int) {
    PhysicsColliderState* c0 = ColliderOf(wrap0);
    PhysicsColliderState* c1 = ColliderOf(wrap1);
    if (!c0 || !c1) return false;
    const PhysicsMaterial& m0 = c0->component->Material();
    const PhysicsMaterial& m1 = c1->component->Material();
    cp.m_combinedFriction = PhysicsMaterial::Combine(m0.dynamicFriction, m1.dynamicFriction, m0.frictionCombine, m1.frictionCombine);
    cp.m_combinedRestitution = PhysicsMaterial::Combine(m0.bounciness, m1.bounciness, m0.bounceCombine, m1.bounceCombine);
    return true;
}

namespace {
// Bullet's collision configuration holds the pools contacts are taken from and the table of
// algorithms for each pair of shapes: nothing a world's results depend on. Making it clears
// megabytes of pools, as much work as a short level's physics, and the level lab makes a world
// for every play, so every world of the process takes from one. It is never freed: a world
// may be let go at the program's exit after it.
btDefaultCollisionConfiguration* SharedConfiguration() {
    static auto* configuration = new btDefaultCollisionConfiguration();
    return configuration;
}
}  // namespace

PhysicsWorld::PhysicsWorld() {
    configuration_ = SharedConfiguration();
    dispatcher_ = std::make_unique<FilteringDispatcher>(configuration_, this);
    auto broadphase = std::make_unique<btDbvtBroadphase>();
    btDbvtBroadphase* tree = broadphase.get();
    broadphase_ = std::move(broadphase);
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<BoundsKeepingWorld>(dispatcher_.get(), tree, solver_.get(), configuration_);
    auto filter = std::make_unique<PairFilter>();
    filter->world = this;
    filter_ = std::move(filter);
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setGravity(ToBt(gravity_));
    // Static colliders are moved by hand and refreshed then; no need to refresh them all each step.
    world_->setForceUpdateAllAabbs(false);
    gContactAddedCallback = CombineMaterials;
}
