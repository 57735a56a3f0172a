// What the canvas model hands the renderer each frame: every visible canvas element resolved to
// screen pixels, in draw order, and the GUI labels of the frame's GUI pass. The renderer draws
// this and nothing else of the canvas; it never walks the canvas objects itself.
//
// Coordinates: screen pixels, origin at the TOP LEFT, x right, y DOWN (unlike the pointer and the
// canvas model, which have y up). The screen size is in the list.
//
// When to read it (the main loop, see engine.h):
//   - BeforeRender builds `items` for the frame (after tweens moved things) and clears `guiLabels`.
//   - Presenter::RenderFrame: draw the 3D view, then `items` in order (each on top of the last).
//   - OnGui behaviours queue `guiLabels`.
//   - Presenter::PresentFrame: draw `guiLabels` in order on top of everything, then present.
// Get it with CanvasDrawList::Current() (the list of the current engine; empty when there is none).
//
// Text: the model lays text out into lines and runs with a width measure. By default it estimates
// widths (0.55 × pixel size per character, 0.6 bold); a renderer with real fonts installs its own
// measure with SetCanvasTextMeasure so that wrapping and alignment match the glyphs it draws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/math.h"

// A rectangle in draw-list space: pixels, origin top left, y down. (x, y) is the top-left corner.
struct DrawRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DrawRect&) const = default;
};

// A piece of one line of text in one style. The run starts at x (pixels from the screen's left
// edge) and its glyphs sit on the line's baseline. `text` is UTF-8 without tags or line breaks.
struct DrawTextRun {
    std::string text;
    float x = 0;
    float width = 0;       // as measured; the renderer need not use it
    float fontSize = 0;    // pixels (em size)
    bool bold = false;
    Color color;           // already multiplied by the label's colour and tint
};

struct DrawTextLine {
    float top = 0;         // top of the line box, pixels from the screen's top
    float height = 0;      // line box: 1.17 × the largest run size × the label's line spacing
    float baseline = 0;    // where glyph baselines go: top + 0.93 × the largest run size
    std::vector<DrawTextRun> runs;  // left to right, not overlapping
};

enum class DrawItemKind { Shape, Text };

struct CanvasDrawItem {
    DrawItemKind kind = DrawItemKind::Shape;
    // The element's rectangle, unrotated, scaled by every scale above it (punches and pop-ins)
    // and shrunk while its button is held down (press feedback is already in the geometry).
    DrawRect rect;
    // Turned clockwise on screen by this many degrees about the rectangle's centre (usually 0).
    // Text lines are laid out in the unrotated rectangle and turn with it.
    float rotationDegrees = 0;
    // Shapes: the final fill colour (element colour × press or disabled tint).
    // Text: the label's colour × tint, for reference only: run colours are final and include it.
    Color color;

    // ---- shapes (kind Shape) ----
    ImageShape shape = ImageShape::RoundedRect;
    float cornerRadius = 0;  // pixels, already clamped to half the shorter side
    float outlineWidth = 0;  // pixels, drawn inside the edge; 0: none
    Color outlineColor;

    // ---- text (kind Text) ----
    // In a scroll area, lines wholly outside the clip rectangle are left out.
    std::vector<DrawTextLine> lines;

    // ---- clipping by scroll areas ----
    // When set, draw only the part inside `clip` (a scissor rectangle; intersect of all enclosing
    // scroll areas).
    bool clipped = false;
    DrawRect clip;

    // Which element made the item (its component's InstanceId), for tests and debugging.
    unsigned long long element = 0;
    int canvasSortOrder = 0;
};

// An immediate-mode label (Gui::Label). Lines are already split at "\n" (no wrapping is applied
// unless wordWrap was asked for, in which case `lines` holds the wrapped lines). Line i has its
// top at rect.y + i × lineHeight; lines run on below the rectangle. Alignment: horizontal within
// rect.width, vertical within rect.height (upper-left is the common case and starts at rect.y).
struct GuiLabelItem {
    DrawRect rect;
    std::string text;                 // as given
    std::vector<std::string> lines;   // what to draw, top to bottom
    float fontSize = 14;              // pixels
    float lineHeight = 0;             // pixels: 1.17 × fontSize
    Color color;
    TextAlignment alignment = TextAlignment::UpperLeft;
};

struct CanvasDrawList {
    int screenWidth = 0;
    int screenHeight = 0;
    long long frame = 0;
    std::vector<CanvasDrawItem> items;
    std::vector<GuiLabelItem> guiLabels;

    static const CanvasDrawList& Current();
};

// Width in pixels of a UTF-8 text drawn at `pixelSize`, bold or not. Installed once per process;
// an empty function restores the estimate (install it before the measure's owner goes away).
// Called while the list is built (BeforeRender) and from Gui::Label, on the main thread.
using TextMeasureFn = std::function<float(std::string_view utf8, float pixelSize, bool bold)>;
void SetCanvasTextMeasure(TextMeasureFn measure);
float MeasureCanvasText(std::string_view utf8, float pixelSize, bool bold);
