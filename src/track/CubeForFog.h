// A fog block: turns, stretches and shifts itself at random once, so that blocks placed in a
// regular pattern look irregular.
#pragma once

#include "platform/scene_object.h"

class CubeForFog : public Behaviour {
protected:
    void OnStart() override;
};
