// The screen confetti fired on a win: every particle effect on this object and its active children.
#pragma once

#include "platform/scene_object.h"

class UIeffects : public Behaviour {
public:
    void FireConfeti();
};
