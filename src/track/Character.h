// A passenger set out at the finish; it shows its money effect when it earns its diamond.
#pragma once

#include "platform/scene_object.h"
#include "platform/templates.h"

class Character : public Behaviour {
public:
    void Money();

    Template _moneyVfx;  // set by the character's template
};
