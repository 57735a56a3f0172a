// Asks the engine for 60 frames per second when it is created.
#pragma once

#include "platform/scene_object.h"

class SetTargetFrameRate : public Behaviour {
protected:
    void OnCreate() override;
};
