// A stencil board standing on the road. An ordinary obstacle; its own type lets a scene tell the kinds apart.
#pragma once

#include "track/ObstacleAbstract.h"

class ObstacleTrafaret : public ObstacleAbstract {};
