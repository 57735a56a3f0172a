/*
 * Marks objects and components as leaving at once and lists them for the removal itself, which
 * happens later. Timed requests wait in their own list until PromoteDue sends them through the
 * same Request. Physics is told of every mark, so its next sync sees what is leaving.
 */
#include "engine/removal_queue.h"

#include <algorithm>
#include <functional>

#include "engine/physics/change_notice.h"
#include "platform/log.h"

void RemovalQueue::Request(SceneObject& object) {
    if (object.pendingRemoval_ || !object.IsAlive()) return;
    // Marks the whole subtree, but only the top object is listed.
    std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
        o.pendingRemoval_ = true;
        for (auto& c : o.components_) {
            c->pendingRemoval_ = true;
            if (auto* b = AsBehaviour(c.get())) b->UpdateRunnable();
            TellPhysicsOfChange(*c);
        }
        for (Transform* child : o.transform_->children_) mark(child->Owner());
    };
    mark(object);
    objects_.push_back(Ref<SceneObject>(&object));
}

void RemovalQueue::RequestAfter(SceneObject& object, float delaySeconds, double now) {
    // Written as a negation so that a delay that is not a number also means removal at once.
    if (!(delaySeconds > 0.0f)) {
        Request(object);
        return;
    }
    timed_.push_back({Ref<SceneObject>(&object), now + delaySeconds});
}

void RemovalQueue::Request(Component& component) {
    if (&component == component.owner_->transform_) {
        Log::Warning("The transform of '" + component.Owner().Name() + "' cannot be removed on its own");
        return;
    }
    if (component.pendingRemoval_) return;
    component.pendingRemoval_ = true;
    // OnDisable comes with the removal at the end of the frame; no hooks until then.
    if (auto* b = AsBehaviour(&component)) b->UpdateRunnable();
    TellPhysicsOfChange(component);
    components_.push_back(Ref<Component>(&component));
}

void RemovalQueue::PromoteDue(double now) {
    if (timed_.empty()) return;
    // Most frames nothing is due: the list is only looked at, not copied.
    now += 1e-9;
    if (std::none_of(timed_.begin(), timed_.end(), [now](const TimedRemoval& t) { return now >= t.due; })) return;
    std::vector<TimedRemoval> keep;
    std::vector<TimedRemoval> due;
    for (auto& t : timed_) (now >= t.due ? due : keep).push_back(t);
    timed_.swap(keep);
    for (auto& t : due) {
        // The object may have gone while waiting, which gives null; one already marked is turned
        // away by Request.
        if (SceneObject* o = t.object.Get()) Request(*o);
    }
}
