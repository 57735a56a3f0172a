// Headers nearly every source of a layer library includes; precompiled once per library.
#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/scene_object.h"
#include "platform/log.h"
