// A thrown passenger: every body of the ragdoll gets the same fling at once.
#pragma once

#include "platform/scene_object.h"

class Ragdoll : public Behaviour {
public:
    void RagdollFly();
};
