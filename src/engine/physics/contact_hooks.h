// Telling behaviours about contacts: the trigger and collision hooks of every behaviour on the
// object as it stands when the contact is delivered.
#pragma once

#include "platform/physics.h"
#include "platform/scene_object.h"

class ContactHooks {
public:
    static void Trigger(SceneObject& target, Collider& other, bool enter);
    static void Collision(SceneObject& target, ::Collision& collision, bool enter);
};
