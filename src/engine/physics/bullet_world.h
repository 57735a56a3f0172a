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
//
// A static collider found standing rests: it leaves the broadphase's stage lists, whose only use
// for it is to be moved from one to the next, and each refresh just counts it and writes the
// current stage into its proxy, as the move would. Whatever would touch a resting proxy's links
// (a new pose handed to the broadphase, removal, the end of the world) wakes it first: it rejoins
// the list of its stage. No list is ever emptied into the tree while a resting proxy would have
// been in it, since every refresh would have moved it on to the current stage.
class BoundsKeepingWorld final : public btDiscreteDynamicsWorld {
public:
    BoundsKeepingWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
                       btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), broadphase_(broadphase) {}
    // Bullet's own teardown takes every proxy out of its stage list.
    ~BoundsKeepingWorld() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) Wake(*m_collisionObjects[i]);
    }

    void updateAabbs() override {
        const int stage = broadphase_->m_stageCurrent;
        int resting = 0;
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* object = m_collisionObjects[i];
            if (object->getUserIndex2() == kResting) {
                if (object->getUserIndex3() == object->getUpdateRevisionInternal() &&
                    (m_forceUpdateAllAabbs || object->isActive())) {
                    static_cast<btDbvtProxy*>(object->getBroadphaseHandle())->stage = stage;
                    ++resting;
                    continue;
                }
                Wake(*object);  // given a pose or shape since it came to rest
            }
            if (!(m_forceUpdateAllAabbs || object->isActive())) continue;
            if (BoundsStand(*object)) continue;
            btDiscreteDynamicsWorld::updateSingleAabb(object);
            Remember(*object);
        }
        broadphase_->m_updates_call += resting;
    }

    // These hide (or override) the base's, so that a resting proxy is back in its list first.
    void updateSingleAabb(btCollisionObject* object) {
        Wake(*object);
        btDiscreteDynamicsWorld::updateSingleAabb(object);
    }
    // The broadphase takes a new object's bounds without the contact margin a refresh adds: they
    // never stand, whatever was remembered before the object last left.
    void addCollisionObject(btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override {
        object->setUserIndex3(-1);
        btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    }
    void removeCollisionObject(btCollisionObject* object) override {
        Wake(*object);
        btDiscreteDynamicsWorld::removeCollisionObject(object);
    }

private:
    static constexpr int kResting = 0x5245;  // in the object's second user index, unused otherwise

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

    // Standing bounds: counted as the broadphase counts them, and the proxy put to rest at the
    // current stage.
    bool BoundsStand(btCollisionObject& object) {
        if (!IsStatic(object) || object.getUserIndex3() != object.getUpdateRevisionInternal()) return false;
        auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
        if (!proxy || proxy->stage == btDbvtBroadphase::STAGECOUNT) return false;
        if (!proxy->leaf->volume.Contain(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax))) return false;
        ++broadphase_->m_updates_call;
        Unlink(proxy, broadphase_->m_stageRoots[proxy->stage]);
        proxy->stage = broadphase_->m_stageCurrent;
        object.setUserIndex2(kResting);
        return true;
    }

    void Wake(btCollisionObject& object) {
        if (object.getUserIndex2() != kResting) return;
        object.setUserIndex2(-1);
        auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
        Link(proxy, broadphase_->m_stageRoots[proxy->stage]);
    }

    btDbvtBroadphase* broadphase_;
};
