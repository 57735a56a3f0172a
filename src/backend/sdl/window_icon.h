// The window's icon, drawn in code like the rest of the game's art: the installed icon's picture
// (a road seen from above with a small convoy on it) as 64 by 64 RGBA pixels.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kWindowIconSize = 64;

// Rows from the top, four bytes a pixel (red, green, blue, alpha).
std::vector<uint8_t> DrawWindowIcon();
