// A bollard: touched by the main car through a trigger, it knocks 4 to 9 parts off, without a
// haptic pulse.
#pragma once

#include "platform/scene_object.h"

class ObstacleCylinder : public Behaviour {
protected:
    void OnTriggerContact(Collider& other) override;
};
