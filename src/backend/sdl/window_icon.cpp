/*
 * Paints a square RGBA picture by testing the centre of each pixel against shapes laid out in a
 * 128 by 128 space. Shapes are tested from back to front and a later hit replaces the colour, so
 * the order of the tests is the stacking order. Pixels outside the rounded backing plate keep
 * their initial zeros and stay fully transparent.
 */
#include "backend/sdl/window_icon.h"

#include <algorithm>
#include <cmath>

namespace {
struct Rgb {
    uint8_t r, g, b;
};

// A rounded rectangle in icon units (the installed SVG's 128 by 128), corners of radius `round`.
bool InRoundedBox(float x, float y, float left, float top, float width, float height, float round) {
    if (x < left || y < top || x > left + width || y > top + height) return false;
    // Pulls the point to the nearest spot of the box shrunk by `round`; only in a corner do both
    // axes differ, which gives the arc. `round` must not exceed half of either side, or the
    // clamp's bounds cross.
    float cx = std::clamp(x, left + round, left + width - round);
    float cy = std::clamp(y, top + round, top + height - round);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= round * round;
}
}  // namespace

std::vector<uint8_t> DrawWindowIcon() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWindowIconSize * kWindowIconSize * 4), 0);
    const float scale = 128.0f / kWindowIconSize;
    for (int row = 0; row < kWindowIconSize; ++row) {
        for (int column = 0; column < kWindowIconSize; ++column) {
            const float x = (static_cast<float>(column) + 0.5f) * scale;
            const float y = (static_cast<float>(row) + 0.5f) * scale;
            if (!InRoundedBox(x, y, 4, 4, 120, 120, 26)) continue;
            Rgb colour{0x4c, 0xc9, 0xf0};   // the sky
            // The road narrows towards the horizon: 40 wide at the bottom, 16 at the top.
            const float half = 8 + 12 * (y - 20) / 104;
            if (y >= 20 && std::fabs(x - 64) <= half) colour = {0x5a, 0x5f, 0x73};
            // Centres fall on odd units, so columns 31 and 32 sit at 63 and 65: the dashes are two
            // pixels wide.
            if (std::fabs(x - 64) <= 1 && ((y >= 28 && y <= 38) || (y >= 50 && y <= 62) || (y >= 76 && y <= 90))) {
                colour = {0xff, 0xff, 0xff};
            }
            if (InRoundedBox(x, y, 50, 60, 28, 20, 5)) colour = {0xef, 0x47, 0x6f};
            if (InRoundedBox(x, y, 54, 63, 20, 6, 2)) colour = {0x2b, 0x2d, 0x42};
            if (InRoundedBox(x, y, 54, 84, 20, 14, 4)) colour = {0xff, 0xd1, 0x66};
            if (InRoundedBox(x, y, 53, 102, 22, 16, 4)) colour = {0x06, 0xd6, 0xa0};
            uint8_t* p = &pixels[static_cast<size_t>((row * kWindowIconSize + column) * 4)];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = 0xff;
        }
    }
    return pixels;
}
