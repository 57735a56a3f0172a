// A road part's pickup effect, turned at random so that no two bursts look alike.
#pragma once

#include "platform/scene_object.h"

class ParticleEffect;

class Wheel : public Behaviour {
public:
    void OnPickUp();

    Ref<ParticleEffect> _ps;  // set by the road part's template

protected:
    void OnStart() override;
};
