/*
 * Draws resolved canvas items and GUI labels through a Painter, in list order, so later items
 * cover earlier ones. Each canvas item first sets the painter's clip and rotation, then goes to
 * the shape or the text branch; icons are built from rounded rects, triangles and dots whose sizes
 * are fractions of the item's rect, so they scale with it. Clip and rotation are state kept in the
 * painter: both entry points set them before drawing, and the canvas one resets them at the end.
 */
#include "backend/sdl/canvas_painter.h"

#include <algorithm>
#include <cmath>

namespace {

PixelRect ToPixels(const DrawRect& r) { return {r.x, r.y, r.width, r.height}; }

// Alpha is left alone, so a shaded part stays as opaque as the rest of its icon. Nothing is
// clamped: the factors used here are below 1.
Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

void Arrow(Painter& p, const PixelRect& r, Color c) {
    float shaftH = r.height * 0.36f;
    // Capped at half the width, so a narrow rect still has room for a shaft. A 100 by 40 rect
    // gives a head 36 wide and a shaft 14.4 high.
    float headW = std::min(r.width * 0.5f, r.height * 0.9f);
    // The extra pixel of width runs the shaft under the head, so no seam shows where they meet.
    p.RoundedRect({r.x, r.y + (r.height - shaftH) * 0.5f, r.width - headW + 1, shaftH}, shaftH * 0.3f, c);
    p.Triangle({r.Right() - headW, r.y}, {r.Right(), r.y + r.height * 0.5f}, {r.Right() - headW, r.Bottom()}, c);
}

void Diamond(Painter& p, const PixelRect& r, Color c) {
    // A cut gem: a crown (flat top, short slanted sides) over a pointed pavilion, with a
    // lighter table facet so it reads as a jewel at small sizes.
    float crown = r.height * 0.32f;
    Vec2 tl{r.x + r.width * 0.22f, r.y}, tr{r.Right() - r.width * 0.22f, r.y};
    Vec2 ml{r.x, r.y + crown}, mr{r.Right(), r.y + crown};
    Vec2 bottom{r.x + r.width * 0.5f, r.Bottom()};
    // The added 0.15 lightens even a black channel, which scaling alone would leave at 0; a
    // channel of 0.7 comes to 1.095 and is cut to 1.
    Color light = {std::min(c.r * 1.35f + 0.15f, 1.0f), std::min(c.g * 1.35f + 0.15f, 1.0f),
                   std::min(c.b * 1.35f + 0.15f, 1.0f), c.a};
    // Two triangles sharing the diagonal from tl to mr fill the crown.
    p.Triangle(tl, tr, mr, light);
    p.Triangle(tl, mr, ml, light);
    p.Triangle(ml, mr, bottom, c);
    // Laid over the right half of the pavilion just drawn, so it has to come after it.
    p.Triangle({r.x + r.width * 0.5f, r.y + crown}, mr, bottom, Scaled(c, 0.8f));
}

void Hand(Painter& p, const PixelRect& r, Color c) {
    // A pointing hand: one raised finger at the top centre over a rounded palm with a thumb.
    float w = r.width, h = r.height;
    float fingerW = w * 0.24f;
    // The finger reaches down to 0.62 of the height while the palm starts at 0.42, and this
    // overlap joins them into one outline.
    p.RoundedRect({r.x + (w - fingerW) * 0.5f, r.y, fingerW, h * 0.62f}, fingerW * 0.5f, c);
    p.RoundedRect({r.x + w * 0.2f, r.y + h * 0.42f, w * 0.62f, h * 0.58f}, w * 0.18f, c);
    p.RoundedRect({r.x + w * 0.02f, r.y + h * 0.5f, w * 0.3f, h * 0.2f}, h * 0.1f, c);
    Color crease = Scaled(c, 0.82f);
    for (int i = 0; i < 2; ++i) {
        p.RoundedRect({r.x + w * (0.58f + i * 0.1f), r.y + h * 0.46f, w * 0.06f, h * 0.14f}, w * 0.03f, crease);
    }
}

// A stroke along a circle from angle `from` to `to` (degrees, clockwise on screen from +x), made
// of round dots close enough to read as one smooth line with soft ends.
void Arc(Painter& p, Vec2 centre, float radius, float thickness, float from, float to, Color c) {
    const float length = std::abs(to - from) * math::kDeg2Rad * radius;
    // Dots sit about a quarter of the thickness apart, but no closer than 0.75 pixels, which
    // bounds their number on thin strokes. Radius 40, 90 degrees and thickness 8 give a length of
    // 62.8, a step of 2 and 32 dots. At least two are needed, since the angle below divides by
    // dots - 1.
    const int dots = std::max(2, static_cast<int>(length / std::max(thickness * 0.25f, 0.75f)) + 1);
    for (int i = 0; i < dots; ++i) {
        float a = (from + (to - from) * static_cast<float>(i) / static_cast<float>(dots - 1)) * math::kDeg2Rad;
        p.Circle({centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius}, thickness * 0.5f, c);
    }
}

void Restart(Painter& p, const PixelRect& r, Color c) {
    float size = std::min(r.width, r.height);
    float thickness = size * 0.15f;
    Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // Pulled in to leave room for the arrowhead, which is wider than the ring: at size 100 the
    // stroke is 15, the radius 33.5 and the head 34.5 tall.
    float radius = size * 0.5f - thickness * 1.1f;
    // The ring runs clockwise from just right of the top round to the top, where the arrowhead
    // carries it on: the gap between its ends shows which way it turns.
    Arc(p, centre, radius, thickness, -45.0f, 265.0f, c);
    float head = thickness * 1.15f;
    Vec2 base{centre.x - thickness * 0.2f, centre.y - radius};
    p.Triangle({base.x, base.y - head}, {base.x + head * 1.25f, base.y}, {base.x, base.y + head}, c);
}

void Sound(Painter& p, const PixelRect& r, Color c) {
    // A loudspeaker facing right: a box, its cone, and two waves.
    float w = r.width, h = r.height;
    Vec2 mid{r.x, r.y + h * 0.5f};
    p.RoundedRect({r.x + w * 0.02f, mid.y - h * 0.17f, w * 0.2f, h * 0.34f}, w * 0.04f, c);
    Vec2 neckTop{r.x + w * 0.2f, mid.y - h * 0.17f}, neckBottom{r.x + w * 0.2f, mid.y + h * 0.17f};
    Vec2 mouthTop{r.x + w * 0.5f, r.y + h * 0.08f}, mouthBottom{r.x + w * 0.5f, r.Bottom() - h * 0.08f};
    p.Triangle(neckTop, mouthTop, mouthBottom, c);
    p.Triangle(neckTop, mouthBottom, neckBottom, c);
    // The floor of 1.5 pixels keeps the waves visible on a small icon.
    float stroke = std::max(1.5f, w * 0.075f);
    Vec2 centre{r.x + w * 0.42f, mid.y};
    Arc(p, centre, w * 0.26f, stroke, -40.0f, 40.0f, c);
    Arc(p, centre, w * 0.45f, stroke, -45.0f, 45.0f, c);
}

void Vibration(Painter& p, const PixelRect& r, Color c) {
    // A phone upright in the middle, two shake marks either side of it.
    float w = r.width, h = r.height;
    float stroke = std::max(1.5f, w * 0.075f);
    PixelRect phone{r.x + w * 0.3f, r.y + h * 0.04f, w * 0.4f, h * 0.92f};
    p.RoundedOutline(phone, w * 0.08f, stroke, c);
    p.RoundedRect({phone.x + phone.width * 0.3f, phone.Bottom() - stroke * 2.4f, phone.width * 0.4f, stroke}, stroke * 0.5f, c);
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < 2; ++k) {
            // Marks are centred 0.29 and 0.43 of the width from the middle: for a width of 100
            // that is 21 and 7 on the left, 79 and 93 on the right, clear of the phone at 30 to
            // 70. The outer ones are shorter.
            float x = r.x + w * 0.5f + side * (w * 0.29f + k * w * 0.14f) - stroke * 0.5f;
            float mark = h * (k == 0 ? 0.46f : 0.28f);
            p.RoundedRect({x, r.y + (h - mark) * 0.5f, stroke, mark}, stroke * 0.5f, c);
        }
    }
}

void Shape(Painter& p, const CanvasDrawItem& item) {
    PixelRect r = ToPixels(item.rect);
    // An empty or inverted rect draws nothing, so the icon functions can count on positive sizes.
    if (r.width <= 0 || r.height <= 0) return;
    switch (item.shape) {
        case ImageShape::RoundedRect:
            p.RoundedRect(r, item.cornerRadius, item.color);
            p.RoundedOutline(r, item.cornerRadius, item.outlineWidth, item.outlineColor);
            break;
        case ImageShape::Circle:
            p.Ellipse(r, item.color);
            p.EllipseOutline(r, item.outlineWidth, item.outlineColor);
            break;
        case ImageShape::Arrow: Arrow(p, r, item.color); break;
        case ImageShape::Hand: Hand(p, r, item.color); break;
        case ImageShape::Diamond: Diamond(p, r, item.color); break;
        case ImageShape::Pause: {
            // For a width of 100 the bars cover 10 to 42 and 58 to 90.
            float bar = r.width * 0.32f;
            p.RoundedRect({r.x + r.width * 0.1f, r.y, bar, r.height}, bar * 0.3f, item.color);
            p.RoundedRect({r.Right() - r.width * 0.1f - bar, r.y, bar, r.height}, bar * 0.3f, item.color);
            break;
        }
        case ImageShape::Restart: Restart(p, r, item.color); break;
        case ImageShape::Sound: Sound(p, r, item.color); break;
        case ImageShape::Vibration: Vibration(p, r, item.color); break;
        case ImageShape::Count: break;
    }
}

void TextItem(Painter& p, const CanvasDrawItem& item) {
    for (const DrawTextLine& line : item.lines) {
        for (const DrawTextRun& run : line.runs) {
            TextStyle style;
            style.size = run.fontSize;
            style.bold = run.bold;
            style.color = run.color;
            // Text is placed by its top edge, so each run is raised by its own ascent; runs of
            // different sizes then share the line's baseline.
            p.Text(run.text, {run.x, line.baseline - p.Ascent(style)}, style);
        }
    }
}

}  // namespace

void PaintCanvasItems(Painter& painter, const std::vector<CanvasDrawItem>& items) {
    for (const CanvasDrawItem& item : items) {
        if (item.clipped) {
            painter.SetClip(ToPixels(item.clip));
        } else {
            // Without this an unclipped item would inherit the clip of the item before it.
            painter.ClearClip();
        }
        // Set for every item, zero included, so a turn never carries over to the next one. The
        // pivot is the centre of the item's rect.
        painter.SetRotation({item.rect.x + item.rect.width * 0.5f, item.rect.y + item.rect.height * 0.5f},
                            item.rotationDegrees);
        if (item.kind == DrawItemKind::Shape) {
            Shape(painter, item);
        } else {
            TextItem(painter, item);
        }
    }
    painter.ClearClip();
    painter.SetRotation({0, 0}, 0);
}

void PaintGuiLabels(Painter& painter, const std::vector<GuiLabelItem>& labels) {
    painter.ClearClip();
    painter.SetRotation({0, 0}, 0);
    for (const GuiLabelItem& label : labels) {
        TextStyle style;
        style.size = label.fontSize;
        style.color = label.color;
        float lineHeight = label.lineHeight > 0 ? label.lineHeight : label.fontSize * 1.17f;
        // Three lines of 20 make a block of 60; in a rect 100 high it starts 20 down when centred
        // and 40 down at the bottom.
        float block = lineHeight * static_cast<float>(label.lines.size());
        int a = static_cast<int>(label.alignment);
        // The alignment's number is read as a cell of a 3 by 3 grid, row by row: 5 gives column 2
        // and row 1, so right and middle. Reordering that enum would break this.
        int column = a % 3, row = a / 3;
        float top = label.rect.y;
        if (row == 1) top += (label.rect.height - block) * 0.5f;
        if (row == 2) top += label.rect.height - block;
        for (size_t i = 0; i < label.lines.size(); ++i) {
            const std::string& text = label.lines[i];
            float x = label.rect.x;
            // Left-aligned text needs no measuring; other columns measure each line, so lines of
            // unequal length are aligned one by one.
            if (column > 0) {
                float width = painter.MeasureText(text, style).x;
                x += column == 1 ? (label.rect.width - width) * 0.5f : label.rect.width - width;
            }
            // The line box is a little taller than the font: centre the glyphs in it.
            float y = top + static_cast<float>(i) * lineHeight + (lineHeight - label.fontSize * 1.17f) * 0.5f;
            painter.Text(text, {x, y}, style);
        }
    }
}
