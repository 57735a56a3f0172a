// Rich-text parsing and line layout shared by text labels and GUI labels.
#pragma once

#include <string>
#include <vector>

#include "engine/canvas/canvas_draw_list.h"
#include "platform/canvas.h"

// A stretch of text in one style. Sizes are in the caller's units (canvas units for labels).
struct TextSpan {
    std::string text;  // may hold "\n"
    bool bold = false;
    bool hasColor = false;
    Color color;
    float size = 0;
};

// Splits text at the supported tags; with rich off the text is one span as written.
std::vector<TextSpan> ParseRichText(const std::string& text, bool rich, float size, bool bold);
std::string PlainTextOf(const std::vector<TextSpan>& spans);

struct TextLayoutSettings {
    DrawRect rect;                     // pixels, origin top left
    float pixelsPerUnit = 1;           // span sizes × this = pixel sizes
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = false;
    float lineSpacing = 1;
    Color color = Color::White();      // for spans without a colour of their own
    Color tint = Color::White();       // multiplies every run
};

// Changes whenever a measure is installed, so laid-out text can tell it is stale.
unsigned CanvasTextMeasureGeneration();

// Lines of runs placed inside (or running on beyond) the rectangle.
std::vector<DrawTextLine> LayoutText(const std::vector<TextSpan>& spans, const TextLayoutSettings& settings);

// Height of a line box and where its baseline sits, for a given largest pixel size.
constexpr float kLineHeightFactor = 1.17f;
constexpr float kBaselineFactor = 0.93f;
