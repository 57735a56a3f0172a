// What is to leave the scene: objects and components asked to go this frame, and objects asked to
// go after a while. A request marks what leaves at once (no more hooks, finds skip it); the engine
// removes it at the end of the frame, when it drains the queue.
#pragma once

#include <vector>

#include "platform/scene_object.h"

class RemovalQueue {
public:
    // The object, its components and its children, recursively.
    void Request(SceneObject& object);
    // At `now` plus the delay in game time; no delay (or one that is not a number) is this frame.
    void RequestAfter(SceneObject& object, float delaySeconds, double now);
    void Request(Component& component);
    // Timed removals that are due by `now` join this frame's removals.
    void PromoteDue(double now);

    // Hands each requested component (unless its object leaves too), then each requested object,
    // to the engine, until a pass requests nothing more.
    template <class RemoveComponent, class RemoveObject>
    void Drain(RemoveComponent&& removeComponent, RemoveObject&& removeObject) {
        while (!objects_.empty() || !components_.empty()) {
            std::vector<Ref<Component>> components;
            components.swap(components_);
            for (auto& r : components) {
                Component* c = r.Get();
                if (c && !c->Owner().IsPendingRemoval()) removeComponent(*c);
            }
            std::vector<Ref<SceneObject>> objects;
            objects.swap(objects_);
            for (auto& r : objects) {
                if (SceneObject* o = r.Get()) removeObject(*o);
            }
        }
    }

private:
    struct TimedRemoval { Ref<SceneObject> object; double due; };

    std::vector<Ref<SceneObject>> objects_;
    std::vector<Ref<Component>> components_;
    std::vector<TimedRemoval> timed_;
};
