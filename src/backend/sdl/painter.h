// The 2D layer over the 3D frame: rounded rectangles with antialiased edges, soft shadows,
// circles, triangles and text. Coordinates are pixels with the origin at the top left.
//
// A software rasteriser runs every instruction of a pixel program for every pixel, whatever
// branch the pixel takes, so each piece is drawn with the cheapest program that gives its pixels:
// one colour, a rounded box's or an ellipse's edge, or a glyph. A shape's inside, where the
// edge test gives the fill exactly, is one flat piece, and only the band around it pays for the
// edge; a ring's inside is not drawn at all. Clip rectangles cut the geometry before it is drawn.
// Pieces keep the order they were painted in wherever they overlap; a piece that overlaps
// nothing painted since the last draw of its program joins that draw.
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
        float r, g, b, a;
    };
    // The programs: one colour, a rounded box's or an ellipse's edge, a glyph.
    enum class Kind { Flat, Edge, Glyph, Count };
    // Pixels a flat piece may cost the edge program to save a draw.
    static constexpr float kSmallPiece = 64 * 64;
    // Pieces drawn with one program in one draw, with the screen rectangle each piece covers.
    struct Batch {
        Kind kind = Kind::Flat;
        std::vector<Vertex> vertices;
        std::vector<PixelRect> pieces;
        PixelRect all;
    };
    void Shape(const PixelRect& r, float radius, float ring, float soft, float pad, Color color, float mode = 0);
    // Adds the rectangle from (x0, y0) to (x1, y1) about `centre` (offsets in `v`'s own frame)
    // to the piece being built.
    void AddRect(Vertex v, Vec2 centre, float x0, float y0, float x1, float y1);
    // Adds a convex polygon of three or four corners, turned and cut to the clip rectangle.
    void AddPolygon(Vertex* corners, int count);
    // Queues the piece built so far to be drawn with `kind`'s program.
    void Place(Kind kind);
    // The queued draw of `kind` the piece may join: the latest, if nothing queued after it lies
    // under the piece.
    Batch* LatestDraw(Kind kind);
    void Flush();
    Vertex Base(Color c) const;

    GlyphAtlas* atlas_ = nullptr;
    GLuint programs_[static_cast<int>(Kind::Count)] = {};
    GLint screenLocs_[static_cast<int>(Kind::Count)] = {};
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<Batch> batches_;  // the first `batchCount_` are queued; the rest keep their memory
    size_t batchCount_ = 0;
    std::vector<Vertex> piece_;
    PixelRect pieceBounds_;
    std::vector<Vertex> upload_;
    int width_ = 1, height_ = 1;
    float clip_[4] = {0, 0, 0, 0};
    Vec2 pivot_{0, 0};
    float cos_ = 1, sin_ = 0;
    bool rotated_ = false;
    int drawCalls_ = 0;
};
