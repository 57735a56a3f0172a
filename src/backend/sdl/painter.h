// The 2D layer over the 3D frame: rounded rectangles with antialiased edges, soft shadows,
// circles, triangles and text, all batched into as few draws as the clip rectangles allow.
// Coordinates are pixels with the origin at the top left.
#pragma once

#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "backend/sdl/glyph_atlas.h"
#include "platform/math.h"

struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
};

struct TextStyle {
    float size = 24;   // pixels
    bool bold = false;
    Color color = Color::White();
};

class Painter {
public:
    Painter() = default;
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    bool Init(GlyphAtlas* atlas, std::string& error);

    void Begin(int width, int height);
    void End();  // draws what is queued
    int DrawCalls() const { return drawCalls_; }

    // Everything after this is cut to `clip` (intersected with the screen) until changed.
    void SetClip(const PixelRect& clip);
    void ClearClip();
    // Turns what follows clockwise on screen by `degrees` about `pivot` (0: none).
    void SetRotation(Vec2 pivot, float degrees);

    void RoundedRect(const PixelRect& r, float radius, Color fill);
    // A ring of `thickness` along the inside of the rounded outline.
    void RoundedOutline(const PixelRect& r, float radius, float thickness, Color color);
    // A blurred rounded rectangle: drop shadows under buttons and panels.
    void SoftShadow(const PixelRect& r, float radius, float blur, Color color);
    void Circle(Vec2 centre, float radius, Color fill);
    // The ellipse inscribed in `r`, and a ring of `thickness` inside its edge.
    void Ellipse(const PixelRect& r, Color fill);
    void EllipseOutline(const PixelRect& r, float thickness, Color color);
    void Triangle(Vec2 a, Vec2 b, Vec2 c, Color fill);

    // Draws one line of text with its top-left corner at `topLeft`; returns its advance width.
    float Text(const std::string& utf8, Vec2 topLeft, const TextStyle& style);
    // Width of a line and the line box height.
    Vec2 MeasureText(const std::string& utf8, const TextStyle& style);
    // The distance from the top of the line box to the baseline.
    float Ascent(const TextStyle& style);

private:
    struct Vertex {
        float x, y;
        float u, v;
        float lx, ly;           // pixel offset from the shape's centre
        float hx, hy, radius, ring;
        float mode, soft;
        float cx0, cy0, cx1, cy1;
        float r, g, b, a;
    };
    void Shape(const PixelRect& r, float radius, float ring, float soft, float pad, Color color, float mode = 0);
    void Push(const Vertex& a, const Vertex& b, const Vertex& c);
    void Flush();
    Vertex Base(Color c) const;

    GlyphAtlas* atlas_ = nullptr;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    GLint screenLoc_ = -1, atlasLoc_ = -1;
    std::vector<Vertex> vertices_;
    int width_ = 1, height_ = 1;
    float clip_[4] = {0, 0, 0, 0};
    Vec2 pivot_{0, 0};
    float cos_ = 1, sin_ = 0;
    bool rotated_ = false;
    int drawCalls_ = 0;
};
