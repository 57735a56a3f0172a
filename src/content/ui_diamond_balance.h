// The player's diamond total as the screens show it: a pill with the gem and the number.
#pragma once

#include "platform/canvas.h"

class DiamondBalance;

DiamondBalance* AddDiamondBalance(const std::string& name, Transform* parent, Vec2 position, Vec2 anchor = {0.5f, 0.5f},
                                  float height = 110);
