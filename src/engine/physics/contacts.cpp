/*
 * Works out which pairs of colliders touch after a physics step and tells the objects on both
 * sides when a contact begins or ends. Detect gathers trigger overlaps from the broadphase pairs
 * and solid contacts from Bullet's manifolds into current_, sorts their indices into order_, then
 * sweeps kinematic bodies for triggers they crossed in between. Deliver walks that sorted list
 * against previous_, the pairs kept by the delivery before, turns the differences into enter and
 * exit events, and rebuilds previous_ at the end. It reads what Detect left behind, so it has to
 * run after Detect and before the lists are filled again.
 */
#include "engine/physics/contacts.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

#include "engine/physics/contact_hooks.h"
#include "engine/physics/world.h"

namespace {


// The collider of one part of a collision object: a compound's child, or the object's own shape.
PhysicsColliderState* ColliderOfPart(const btCollisionObject* object, int index) {
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        // The index only means something for a compound. The sweep passes -1 when Bullet gave no
        // part, which ends here as null; callers skip a null collider.
        if (index < 0 || index >= compound->getNumChildShapes()) return nullptr;
        shape = compound->getChildShape(index);
    }
    return static_cast<PhysicsColliderState*>(shape->getUserPointer());
}

// Adds one touching point to the entry of its collider pair, made when it is the pair's first.
void AddPoint(PhysicsWorld& world, std::vector<PairContact>& out, size_t firstOfPair, bool trigger,
              PhysicsColliderState* c0, PhysicsColliderState* c1, const btManifoldPoint& cp) {
    if (!c0 || !c1 || c0 == c1) return;
    // Layers are checked per collider although the objects were already let through: the parts of
    // one compound can belong to scene objects on different layers.
    if (world.LayersIgnored(c0->component->Owner().Layer(), c1->component->Owner().Layer())) return;
    float distance = cp.getDistance();
    // The normal on 1 points from 1 towards 0; keep it pointing from the younger (B) to the older (A).
    Vec3 normal = FromBt(cp.m_normalWorldOnB);
    Vec3 point = FromBt(cp.m_positionWorldOnB);
    // Keys hold the lower seq first, so a pair has one key whichever way round Bullet reports it.
    // With seq 7 as body 0 and seq 3 as body 1 the key becomes {3, 7}, the normal is flipped to
    // point from 7 to 3, and the point is taken from 7's surface. Without a swap the point also
    // lies on the collider with the higher seq.
    if (c0->seq > c1->seq) {
        std::swap(c0, c1);
        normal = -normal;
        point = FromBt(cp.m_positionWorldOnA);
    }
    PairContact* entry = nullptr;
    // Only entries from firstOfPair on belong to the two objects at hand, so the search stays
    // short however many contacts the step has.
    for (size_t i = firstOfPair; i < out.size(); ++i) {
        if (out[i].key.seqA == c0->seq && out[i].key.seqB == c1->seq) {
            entry = &out[i];
            break;
        }
    }
    if (!entry) {
        out.push_back({});
        entry = &out.back();
        entry->key = {c0->seq, c1->seq, trigger};
    }
    ContactPoint p{point, normal, distance};
    if (entry->pointCount < static_cast<int>(entry->points.size())) {
        entry->points[static_cast<size_t>(entry->pointCount++)] = p;
    } else {
        // Keep the deepest points: they say most about the impact.
        auto shallowest = std::max_element(entry->points.begin(), entry->points.end(),
                                           [](const ContactPoint& a, const ContactPoint& b) {
                                               return a.separation < b.separation;
                                           });
        // Separation is negative inside a shape, so the largest value is the shallowest point. In
        // a full entry whose shallowest point is -0.01, a new one at -0.02 takes its place, while
        // one at 0 is left out.
        if (shallowest->separation > distance) *shallowest = p;
    }
}

// Calls `visit` with every convex part of a collision object and where it is in the world.
template <class F>
void ForEachPart(const btCollisionObject* object, F&& visit) {
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& place = object->getWorldTransform();
    if (!shape->isCompound()) {
        visit(shape, place);
        return;
    }
    auto* compound = static_cast<const btCompoundShape*>(shape);
    // A child's transform is relative to the compound, so it is applied after the object's own
    // place. Only one level of children is opened.
    for (int i = 0; i < compound->getNumChildShapes(); ++i) visit(compound->getChildShape(i), place * compound->getChildTransform(i));
}

// Whether two convex shapes share a point: one GJK run, no contact points, nothing allocated.
// The run measures the cores; Bullet's shapes are their cores grown by the margin.
bool Overlap(const btCollisionShape* a, const btTransform& placeA, const btCollisionShape* b, const btTransform& placeB) {
    // The casts below hold only for convex shapes; a pair with any other shape counts as not
    // overlapping.
    if (!a->isConvex() || !b->isConvex()) return false;
    auto* convexA = static_cast<const btConvexShape*>(a);
    auto* convexB = static_cast<const btConvexShape*>(b);
    btGjkEpaSolver2::sResults result;
    btVector3 guess = placeB.getOrigin() - placeA.getOrigin();
    // The guess is the direction the search starts from. Shapes with the same origin give none, so
    // an arbitrary axis stands in.
    if (guess.fuzzyZero()) guess.setValue(1, 0, 0);
    // Distance returns false both when the cores overlap and when the run fails; only the first
    // counts as an overlap.
    if (!btGjkEpaSolver2::Distance(convexA, placeA, convexB, placeB, guess, result)) {
        return result.status == btGjkEpaSolver2::sResults::Penetrating;
    }
    // Two margins of 0.04 make cores 0.06 apart touch, since 0.06 <= 0.08, but not cores 0.09
    // apart. A sphere is a point whose margin is its radius, so for spheres this compares the
    // centre distance with the sum of the radii.
    return result.distance <= convexA->getMargin() + convexB->getMargin();
}

// A trigger overlap carries no points: the hooks only name the other collider.
void AddOverlap(PhysicsWorld& world, std::vector<PairContact>& out, size_t firstOfPair, PhysicsColliderState* c0,
                PhysicsColliderState* c1) {
    if (c0 == c1) return;
    if (world.LayersIgnored(c0->component->Owner().Layer(), c1->component->Owner().Layer())) return;
    if (c0->seq > c1->seq) std::swap(c0, c1);
    // Several parts of the two objects can lead to the same two colliders; the pair is entered
    // once.
    for (size_t i = firstOfPair; i < out.size(); ++i) {
        if (out[i].key.seqA == c0->seq && out[i].key.seqB == c1->seq) return;
    }
    out.push_back({});
    out.back().key = {c0->seq, c1->seq, true};
}

// Enough for an exit: a collider that was merely switched off must still be told that its contact
// ended.
bool StillThere(const PhysicsColliderState* c) { return c && !c->component->IsPendingRemoval(); }

// Needed for an enter: a contact may not begin on a collider that is disabled or whose object is
// inactive. Accepts null, like StillThere.
bool StillTouchable(const PhysicsColliderState* c) {
    return StillThere(c) && c->component->Enabled() && c->component->Owner().ActiveInHierarchy();
}

}  // namespace

void ContactTracker::Detect(PhysicsWorld& world) {
    current_.clear();
    btDiscreteDynamicsWorld& bullet = world.Bullet();
    btBroadphasePairArray& pairs = bullet.getBroadphase()->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphaseProxy* proxyA = pairs[i].m_pProxy0;
        const btBroadphaseProxy* proxyB = pairs[i].m_pProxy1;
        auto* objectA = static_cast<const btCollisionObject*>(proxyA->m_clientObject);
        auto* objectB = static_cast<const btCollisionObject*>(proxyB->m_clientObject);
        auto* recordA = static_cast<PhysicsObjectRecord*>(objectA->getUserPointer());
        auto* recordB = static_cast<PhysicsObjectRecord*>(objectB->getUserPointer());
        if (!recordA || !recordB || !(recordA->trigger || recordB->trigger)) continue;
        // The broadphase drops pairs that drifted apart only a few at a time.
        if (!TestAabbAgainstAabb2(proxyA->m_aabbMin, proxyA->m_aabbMax, proxyB->m_aabbMin, proxyB->m_aabbMax)) continue;
        // Bullet asks the overlap filter when a pair enters the cache, not at every step, so a
        // cached pair is asked about again here.
        if (!world.PairAllowed(*recordA, *recordB)) continue;
        size_t firstOfPair = current_.size();
        ForEachPart(objectA, [&](const btCollisionShape* shapeA, const btTransform& placeA) {
            auto* colliderA = static_cast<PhysicsColliderState*>(shapeA->getUserPointer());
            if (!colliderA) return;
            btVector3 minA, maxA;
            shapeA->getAabb(placeA, minA, maxA);
            ForEachPart(objectB, [&](const btCollisionShape* shapeB, const btTransform& placeB) {
                auto* colliderB = static_cast<PhysicsColliderState*>(shapeB->getUserPointer());
                if (!colliderB) return;
                btVector3 minB, maxB;
                shapeB->getAabb(placeB, minB, maxB);
                // The objects' bounds can overlap while most of their parts are far apart; this
                // cheap test spares those parts the GJK run.
                if (!TestAabbAgainstAabb2(minA, maxA, minB, maxB)) return;
                if (Overlap(shapeA, placeA, shapeB, placeB)) AddOverlap(world, current_, firstOfPair, colliderA, colliderB);
            });
        });
    }
    // Solid pairs: the points the solver worked with this step. A fresh test after the step would
    // miss a body pushed by a kinematic one, which Bullet keeps just ahead of its pusher.
    btDispatcher& dispatcher = *bullet.getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* objectA = m->getBody0();
        const btCollisionObject* objectB = m->getBody1();
        auto* recordA = static_cast<PhysicsObjectRecord*>(objectA->getUserPointer());
        auto* recordB = static_cast<PhysicsObjectRecord*>(objectB->getUserPointer());
        // Pairs with a trigger belong to the loop above.
        if (!recordA || !recordB || recordA->trigger || recordB->trigger) continue;
        if (!world.PairAllowed(*recordA, *recordB)) continue;
        size_t firstOfPair = current_.size();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& cp = m->getContactPoint(k);
            // Manifolds also keep points whose surfaces are still slightly apart. Written as a
            // negated <= so that a NaN distance is skipped too.
            if (!(cp.getDistance() <= kTouchDistance)) continue;
            PhysicsColliderState* c0 = ColliderOfPart(objectA, cp.m_index0);
            PhysicsColliderState* c1 = ColliderOfPart(objectB, cp.m_index1);
            AddPoint(world, current_, firstOfPair, false, c0, c1, cp);
        }
    }
    // Indices are sorted rather than the entries, which carry their points with them. If entry 1
    // sorts first, then 2, then 0, order_ becomes {1, 2, 0} and current_ stays as it was. This
    // must come before DetectSweeps, whose Touching does a binary search over order_.
    order_.resize(current_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<unsigned>(i);
    std::sort(order_.begin(), order_.end(), [this](unsigned a, unsigned b) { return current_[a].key.KeyBefore(current_[b].key); });
    DetectSweeps(world);
}

// Whether the pair touched at the last delivery or touches now. Both lists must be sorted by
// KeyBefore: previous_ holds keys, order_ holds indices that are looked up in current_.
bool ContactTracker::Touching(const PairKey& key) const {
    auto before = [](const PairKey& a, const PairKey& b) { return a.KeyBefore(b); };
    if (std::binary_search(previous_.begin(), previous_.end(), key, before)) return true;
    auto it = std::lower_bound(order_.begin(), order_.end(), key,
                               [this](unsigned index, const PairKey& k) { return current_[index].key.KeyBefore(k); });
    return it != order_.end() && current_[*it].key.SameKey(key);
}

// A fast kinematic body can cross a thin trigger between two steps without overlapping it at
// either: its parts are swept from where they were to where they are.
void ContactTracker::DetectSweeps(PhysicsWorld& world) {
    passedThrough_.clear();
    // Gathers every collider met along one sweep. Overriding needsCollision replaces Bullet's
    // group and mask test, so only objects without a record and those of the moving body itself
    // are passed over; layers and triggers are checked afterwards.
    struct Collector : btCollisionWorld::ConvexResultCallback {
        const PhysicsBodyState* mover = nullptr;
        std::vector<PhysicsColliderState*> hits;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* record = static_cast<PhysicsObjectRecord*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
            return record && record->body != mover;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
            // For a compound, Bullet puts the index of the child that was hit in the triangle
            // index.
            int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            if (PhysicsColliderState* c = ColliderOfPart(r.m_hitCollisionObject, part)) hits.push_back(c);
            // The returned fraction limits the rest of the sweep. m_closestHitFraction is never
            // lowered here, so it stays at its initial 1 and farther objects are still tested.
            return m_closestHitFraction;  // every hit along the way, not only the first
        }
    };
    for (PhysicsBodyState* body : world.MovedKinematicBodies()) {
        if (!body->moveRecorded || !body->inWorld || !body->builtKinematic) continue;
        const btTransform& to = body->rb->getWorldTransform();
        float moved = (to.getOrigin() - body->sweepFrom.getOrigin()).length();
        // Sweeps only moves longer than thinnest and no longer than kLongestSweep. The first
        // comparison is negated so that a NaN length is skipped as well.
        if (!(moved > body->thinnest) || moved > kLongestSweep) continue;
        auto sweep = [&](PhysicsColliderState* part, const PhysicsObjectRecord& partRecord) {
            if (!part->shape || !part->shape->isConvex()) return;
            Collector collector;
            collector.mover = body;
            world.Bullet().convexSweepTest(static_cast<const btConvexShape*>(part->shape.get()), body->sweepFrom * part->local,
                                           to * part->local, collector);
            for (PhysicsColliderState* other : collector.hits) {
                // A collider that is in the world as its own object has its own record; otherwise
                // it is part of its body and the body's record speaks for it.
                const PhysicsObjectRecord* otherRecord = other->inWorld ? &other->record : other->body ? &other->body->record : nullptr;
                // One of the two must be a trigger: crossing a solid collider this way raises no
                // event.
                if (!otherRecord || !(part->builtTrigger || other->builtTrigger) || !world.PairAllowed(partRecord, *otherRecord)) continue;
                if (world.LayersIgnored(part->component->Owner().Layer(), other->component->Owner().Layer())) continue;
                PairKey key{std::min(part->seq, other->seq), std::max(part->seq, other->seq), true};
                // A pair that touched before or touches now gets its enter or exit from the
                // ordinary comparison in Deliver; reporting it here too would tell it twice.
                if (Touching(key)) continue;
                // Two kinematic bodies that cross each other can both find the same pair, each
                // from its own sweep.
                bool known = std::any_of(passedThrough_.begin(), passedThrough_.end(), [&](const PairKey& k) { return k.SameKey(key); });
                if (!known) passedThrough_.push_back(key);
            }
        };
        for (PhysicsColliderState* part : body->solids) sweep(part, body->record);
        for (PhysicsColliderState* part : body->triggers) sweep(part, part->record);
    }
    // Sorting makes the order of delivery independent of the order in which bodies and hits came
    // up.
    std::sort(passedThrough_.begin(), passedThrough_.end(), [](const PairKey& a, const PairKey& b) { return a.KeyBefore(b); });
}

void ContactTracker::Deliver(PhysicsWorld& world) {
    struct Event {
        bool enter;
        size_t index;  // into current_ for an enter, previous_ for an exit
    };
    std::vector<Event> events;
    size_t i = 0, j = 0;
    // Merges two sorted lists. A key only in previous_ has ended, a key only in current_ has
    // begun, and a key in both raises nothing. With previous_ {1,2}, {3,4} and current_ {3,4},
    // {5,6}, sorted in that order, the result is an exit for {1,2} and an enter for {5,6}. All
    // events are collected before the first hook runs.
    while (i < previous_.size() || j < order_.size()) {
        if (j >= order_.size() || (i < previous_.size() && previous_[i].KeyBefore(current_[order_[j]].key))) {
            events.push_back({false, i++});
        } else if (i >= previous_.size() || current_[order_[j]].key.KeyBefore(previous_[i])) {
            events.push_back({true, order_[j++]});
        } else {
            // The same two colliders still touch, but one became or ceased to be a trigger: the
            // old kind of contact ends before the new kind begins.
            if (previous_[i].trigger != current_[order_[j]].key.trigger) {
                events.push_back({false, i});
                events.push_back({true, order_[j]});
            }
            ++i;
            ++j;
        }
    }

    // Hooks may add, remove or switch colliders: every event looks its colliders up afresh.
    for (const Event& e : events) {
        const PairContact* contact = e.enter ? &current_[e.index] : nullptr;
        const PairKey key = e.enter ? contact->key : previous_[e.index];
        PhysicsColliderState* a = world.FindCollider(key.seqA);
        PhysicsColliderState* b = world.FindCollider(key.seqB);
        if (e.enter) {
            if (!StillTouchable(a) || !StillTouchable(b)) {
                // Nobody heard this enter, so the pair is kept out of previous_. It can then enter
                // at a later step and never gets an exit without an enter.
                current_[e.index].dropped = true;
                continue;
            }
        } else if (!StillThere(a) || !StillThere(b)) {
            continue;  // a removed collider takes its contacts with it, exits included
        }
        DeliverSide(*a, *b, key, contact, true, e.enter);
        // The first side's hooks may have removed the second side's collider (never freed mid-step).
        a = world.FindCollider(key.seqA);
        b = world.FindCollider(key.seqB);
        if (a && b) DeliverSide(*b, *a, key, contact, false, e.enter);
    }

    // Crossed within the step: it began and ended, so both are told, in that order.
    for (const PairKey& key : passedThrough_) {
        PhysicsColliderState* a = world.FindCollider(key.seqA);
        PhysicsColliderState* b = world.FindCollider(key.seqB);
        if (!StillTouchable(a) || !StillTouchable(b)) continue;
        // Being touchable is asked once, before the enter. After that the colliders only have to
        // be there, so a hook that disables one on enter does not rob the pair of its exit.
        for (bool enter : {true, false}) {
            a = world.FindCollider(key.seqA);
            b = world.FindCollider(key.seqB);
            if (!StillThere(a) || !StillThere(b)) break;
            DeliverSide(*a, *b, key, nullptr, true, enter);
            a = world.FindCollider(key.seqA);
            b = world.FindCollider(key.seqB);
            if (a && b) DeliverSide(*b, *a, key, nullptr, false, enter);
        }
    }

    // Walking order_ leaves previous_ sorted, which the next merge and the binary search in
    // Touching rely on. Crossed pairs are not added: their exit has already been told.
    previous_.clear();
    for (unsigned index : order_) {
        if (!current_[index].dropped) previous_.push_back(current_[index].key);
    }
}

// Tells one side of a pair: first the collider's own object, then its body's object if that is
// another one. The contact is null for exits and crossings, and selfIsA says whether self is the
// first collider of the key.
void ContactTracker::DeliverSide(PhysicsColliderState& self, PhysicsColliderState& other, const PairKey& key,
                                 const PairContact* contact, bool selfIsA, bool enter) {
    Ref<SceneObject> owner(&self.component->Owner());
    Ref<SceneObject> bodyOwner;
    // Left empty when the collider sits on the body's own object, which would otherwise hear of
    // the contact twice.
    if (self.body && &self.body->component->Owner() != owner.Get()) bodyOwner = Ref<SceneObject>(&self.body->component->Owner());
    if (key.trigger) {
        if (owner) ContactHooks::Trigger(*owner, *other.component, enter);
        if (bodyOwner) ContactHooks::Trigger(*bodyOwner, *other.component, enter);
        return;
    }
    Collision collision;
    collision.collider = other.component;
    collision.sceneObject = &other.component->Owner();
    collision.rigidBody = other.body ? other.body->component : nullptr;
    collision.thisCollider = self.component;
    if (enter && contact) {
        Vec3 sum(0.0f);
        for (int k = 0; k < contact->pointCount; ++k) {
            ContactPoint p = contact->points[static_cast<size_t>(k)];
            // Stored normals point from B to A, so B's side flips them: each side gets normals
            // pointing from the other collider towards itself.
            if (!selfIsA) p.normal = -p.normal;
            sum += p.normal;
            collision.contacts.push_back(p);
        }
        float length = glm::length(sum);
        // Normals (0,1,0) and (0,1,0) add up to length 2 and give (0,1,0). Opposite normals can
        // cancel out, and then there is no direction to divide out and normal keeps its initial
        // value.
        if (length > 1e-6f) collision.normal = sum / length;
    }
    Vec3 selfVelocity = self.body ? self.body->velocityBeforeStep : Vec3(0.0f);
    Vec3 otherVelocity = other.body ? other.body->velocityBeforeStep : Vec3(0.0f);
    // The other's velocity as seen from self, with a collider without a body counted as still. If
    // self moves at (2,0,0) towards a wall, self is given (-2,0,0) and the wall (2,0,0).
    collision.relativeVelocity = otherVelocity - selfVelocity;
    if (owner) {
        // Hooks take the collision by non-const reference; with a copy for each object, changes
        // made on one do not reach the other.
        Collision copy = collision;
        ContactHooks::Collision(*owner, copy, enter);
    }
    if (bodyOwner) {
        Collision copy = collision;
        ContactHooks::Collision(*bodyOwner, copy, enter);
    }
}
