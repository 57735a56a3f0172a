// Headers every test program includes; precompiled once and shared by all of them.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/scene_object.h"
