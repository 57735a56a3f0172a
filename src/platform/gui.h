// The immediate-mode GUI: labels queued during the GUI pass (OnGui) and drawn over everything
// else in that frame. Rectangles are screen pixels with the origin at the top left, y down.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "platform/math.h"

struct GuiStyle {
    int fontSize = 14;           // pixels; 0 or less uses 14
    Color textColor = Color::White();
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wordWrap = false;
};

class Gui {
public:
    // Draws `text` in `rect` (pixels, origin top left). Lines break at "\n"; lines beyond the
    // rectangle's height run on below it. Call it from OnGui: labels queued elsewhere are dropped.
    static void Label(const Rect& rect, const std::string& text, const GuiStyle& style = {});
};
