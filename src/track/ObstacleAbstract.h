// An ordinary obstacle: touched by the main car, it knocks 3 to 7 of the newest parts off the
// chain with a medium haptic pulse. The kinds below differ only by type.
#pragma once

#include "platform/scene_object.h"

class ObstacleAbstract : public Behaviour {
protected:
    ObstacleAbstract() = default;
    void OnTriggerContact(Collider& other) override;
    void OnCollisionContact(Collision& collision) override;

private:
    void Hit(SceneObject& other);
};
