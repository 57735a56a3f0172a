// Turns each road part the main car touches into one pickup's worth of parts.
#pragma once

#include "platform/scene_object.h"

class CarCompositor;

class PartPickuper : public Behaviour {
public:
    Ref<CarCompositor> _compositor;  // set by the level's scene builder

protected:
    void OnTriggerContact(Collider& other) override;
};
