// Transforms are declared with scene objects; this header exists for readers who look for it.
#pragma once
#include "platform/scene_object.h"
