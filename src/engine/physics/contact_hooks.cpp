#include "engine/physics/contact_hooks.h"

#include "engine/engine.h"

// Contact hooks go to the behaviours present when the contact is delivered; one that removes
// its object stops the rest from hearing about it.
template <class Hook>
static void DispatchToBehaviours(SceneObject& target, const char* name, Hook hook) {
    Engine::ForEachComponentAsItStands(target, [&](Component& c) {
        auto* b = AsBehaviour(&c);
        if (b && b->IsAlive() && b->HasStarted() && b->IsActiveAndEnabled()) Engine::Guard(name, *b, [&] { hook(*b); });
    });
}

void ContactHooks::Trigger(SceneObject& target, Collider& other, bool enter) {
    if (enter) {
        DispatchToBehaviours(target, "OnTriggerContact", [&](Behaviour& b) { b.OnTriggerContact(other); });
    } else {
        DispatchToBehaviours(target, "OnTriggerExit", [&](Behaviour& b) { b.OnTriggerExit(other); });
    }
}

void ContactHooks::Collision(SceneObject& target, ::Collision& collision, bool enter) {
    if (enter) {
        DispatchToBehaviours(target, "OnCollisionContact", [&](Behaviour& b) { b.OnCollisionContact(collision); });
    } else {
        DispatchToBehaviours(target, "OnCollisionExit", [&](Behaviour& b) { b.OnCollisionExit(collision); });
    }
}
