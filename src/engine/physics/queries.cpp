// What the world answers about itself between steps: rays and spheres, brought up to date first.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_world.h"
#include "engine/physics/world.h"

namespace {
constexpr float kRayLength = 1e5f;  // stands in for an endless ray
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                                 QueryTriggers triggers, bool nearestOnly) {
    std::vector<RaycastHit> hits;
    float length = glm::length(direction);
    // Bad input gives an empty result, not an error. An infinite maxDistance is allowed and is cut
    // to kRayLength below.
    if (!IsFinite(origin) || !IsFinite(direction) || !(length > 1e-12f) || std::isnan(maxDistance) ||
        maxDistance < 0) {
        return hits;
    }
    // Must come before the boxes are refreshed: it can still move or rebuild objects, and the ray
    // finds its candidates by their boxes.
    Prepare();
    world_->updateAabbs();  // bodies moved since the step; the step itself refreshes them otherwise
    Vec3 dir = direction / length;
    float reach = std::min(maxDistance, kRayLength);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * reach);

    struct Callback : btCollisionWorld::RayResultCallback {
        struct Raw {
            PhysicsColliderState* collider;
            float fraction;
            btVector3 normal;
        };
        std::vector<Raw> raw;
        // Collects raw hits without filtering. Colliders are told apart by shape, not by object,
        // because the solid colliders of one body share a single compound object.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* object = r.m_collisionObject;
            const btCollisionShape* shape = object->getCollisionShape();
            PhysicsColliderState* c = nullptr;
            if (shape->isCompound()) {
                // For a compound, Bullet puts the index of the child shape in m_triangleIndex.
                // Without that info the index is -1 and the hit is dropped.
                int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                auto* compound = static_cast<const btCompoundShape*>(shape);
                if (child >= 0 && child < compound->getNumChildShapes()) {
                    c = static_cast<PhysicsColliderState*>(compound->getChildShape(child)->getUserPointer());
                }
            } else {
                c = static_cast<PhysicsColliderState*>(shape->getUserPointer());
            }
            if (!c) return m_closestHitFraction;
            // A local normal needs the object's rotation alone; its position must not be added to
            // a direction.
            btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                  : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            raw.push_back({c, r.m_hitFraction, normal});
            return m_closestHitFraction;  // keep going: every hit is wanted
        }
    } callback;
    world_->rayTest(from, to, callback);

    for (const auto& r : callback.raw) {
        PhysicsColliderState& c = *r.collider;
        if (!c.live) continue;
        int layer = c.component->Owner().Layer();
        // The range test comes first because shifting by a negative count or by 32 and more is
        // undefined. Layer 3 with mask 8 passes (8 >> 3 is 1), with mask 4 it does not.
        if (layer < 0 || layer >= 32 || !((static_cast<unsigned>(layerMask) >> layer) & 1u)) continue;
        if (triggers == QueryTriggers::Ignore && c.builtTrigger) continue;
        RaycastHit hit;
        hit.collider = c.component;
        hit.rigidBody = c.body ? c.body->component : nullptr;
        hit.sceneObject = &c.component->Owner();
        // The fraction is of the cut ray, not of maxDistance: 0.25 of a reach of 40 is 10.
        hit.distance = r.fraction * reach;
        hit.point = origin + dir * hit.distance;
        Vec3 normal = FromBt(r.normal);
        float n = glm::length(normal);
        hit.normal = n > 1e-6f ? normal / n : Vec3(0.0f);
        hits.push_back(hit);
    }
    // Bullet reports hits in no useful order. Hits at equal distance keep the order they were
    // reported in.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // Cut after the filters, so a nearer collider on an unwanted layer does not hide the one
    // behind it.
    if (nearestOnly && hits.size() > 1) hits.resize(1);
    return hits;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggers triggers) {
    std::vector<Collider*> found;
    if (!IsFinite(center) || !std::isfinite(radius) || radius < 0) return found;
    Prepare();
    world_->updateAabbs();
    // A radius of zero is valid and asks about a point; the sphere gets a tiny size because Bullet
    // needs one.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world. It lives on the stack for this one test, so nothing
    // else can collide with it.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        std::vector<PhysicsColliderState*> hits;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                                 const btCollisionObjectWrapper* wrap1, int, int) override {
            // Bullet also reports points where shapes are merely close, with a positive distance.
            // Those are not overlaps.
            if (cp.getDistance() > 0) return 0;
            const btCollisionObjectWrapper* other = wrap0->getCollisionObject() == probe ? wrap1 : wrap0;
            if (auto* c = ColliderOf(other)) hits.push_back(c);
            return 0;
        }
    } callback;
    callback.probe = &probe;
    world_->contactTest(&probe, callback);

    auto& hits = callback.hits;
    // One collider can report several points. Sorting by seq brings its entries together, as
    // std::unique needs, and gives callers creation order instead of the order Bullet happened to
    // find.
    std::sort(hits.begin(), hits.end(), [](const PhysicsColliderState* a, const PhysicsColliderState* b) { return a->seq < b->seq; });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    for (PhysicsColliderState* c : hits) {
        if (!c->live) continue;
        int layer = c->component->Owner().Layer();
        // Same layer and trigger rules as in RaycastAll: a layer outside 0 to 31 matches no mask.
        if (layer < 0 || layer >= 32 || !((static_cast<unsigned>(layerMask) >> layer) & 1u)) continue;
        if (triggers == QueryTriggers::Ignore && c->builtTrigger) continue;
        found.push_back(c->component);
    }
    return found;
}
