// The Bullet side of the physics world: the filters that keep pairs Bullet need not look at out
// of the broadphase and the narrow phase, the material callback, and a dynamics world that spares
// static colliders a bounds refresh they do not need.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_state.h"

class PhysicsWorld;

inline PhysicsObjectRecord* RecordOf(const btCollisionObject* object) {
    return static_cast<PhysicsObjectRecord*>(object->getUserPointer());
}

inline PhysicsColliderState* ColliderOf(const btCollisionObjectWrapper* wrap) {
    return static_cast<PhysicsColliderState*>(wrap->getCollisionShape()->getUserPointer());
}

// Broadphase pairs only for what may meet: spares the narrow phase most static and kinematic pairs.
struct PairFilter : btOverlapFilterCallback {
    PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// Triggers never reach Bullet's narrow phase: the contact tracker tests them itself after the step.
class FilteringDispatcher : public btCollisionDispatcher {
public:
    FilteringDispatcher(btCollisionConfiguration* configuration, PhysicsWorld* world)
        : btCollisionDispatcher(configuration), world_(world) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    PhysicsWorld* world_;
};

// Friction and bounciness of a new contact point from both colliders' materials.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                      const btCollisionObjectWrapper* wrap1, int, int);

// Static colliders stay where they were placed, and Bullet's own bounds refresh works each one's
// bounds out afresh at every step, twice. This world hands the broadphase a static collider's
// bounds again only when its pose or shape was set since they were worked out; otherwise it does
// just what the broadphase does with bounds that did not change (counts the call and moves the
// proxy to the current stage, which keeps it among the moving objects as before), so the tree,
// the pairs and their order are the very ones the full refresh gives.
class BoundsKeepingWorld final : public btDiscreteDynamicsWorld {
public:
    BoundsKeepingWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
                       btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), broadphase_(broadphase) {}

    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* object = m_collisionObjects[i];
            if (!(m_forceUpdateAllAabbs || object->isActive())) continue;
            if (BoundsStand(*object)) continue;
            updateSingleAabb(object);
            Remember(*object);
        }
    }

private:
    // A static object's change count (every new pose or shape bumps it) when its bounds were last
    // worked out is kept in the object itself: the check then reads nothing else.
    static bool IsStatic(const btCollisionObject& object) {
        return object.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && object.isStaticObject();
    }
    static void Unlink(btDbvtProxy* proxy, btDbvtProxy*& list) {
        if (proxy->links[0]) {
            proxy->links[0]->links[1] = proxy->links[1];
        } else {
            list = proxy->links[1];
        }
        if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    }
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
        if (!IsStatic(object) || object.getUserIndex3() != object.getUpdateRevisionInternal()) return false;
        auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
        if (!proxy || proxy->stage == btDbvtBroadphase::STAGECOUNT) return false;
        if (!proxy->leaf->volume.Contain(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax))) return false;
        ++broadphase_->m_updates_call;
        Unlink(proxy, broadphase_->m_stageRoots[proxy->stage]);
        proxy->stage = broadphase_->m_stageCurrent;
        Link(proxy, broadphase_->m_stageRoots[proxy->stage]);
        return true;
    }

    btDbvtBroadphase* broadphase_;
};
