// The hand that teaches the sideways drag: it swings until the first press, then goes.
#pragma once

#include "platform/scene_object.h"

class UiHandTeacher : public Behaviour {
protected:
    void OnStart() override;
    void OnFrame() override;
};
