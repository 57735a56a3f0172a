// The animator states of the characters, by name.
#pragma once

#include <array>
#include <cstdint>

enum class Animations : int32_t { Running = 0, StartFly = 1, Dance = 2 };
constexpr std::array<const char*, 3> EnumNames(Animations) { return {"Running", "StartFly", "Dance"}; }
