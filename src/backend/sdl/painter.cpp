#include "backend/sdl/painter.h"

#include <cmath>
#include <cstddef>

#include "backend/sdl/gl_program.h"
#include "backend/sdl/shaders.h"

Painter::~Painter() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

bool Painter::Init(GlyphAtlas* atlas, std::string& error) {
    atlas_ = atlas;
    program_ = BuildProgram("painter", kCanvasVertex, kCanvasFragment, error);
    if (!program_) return false;
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    atlasLoc_ = glGetUniformLocation(program_, "uAtlas");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    struct Attr { GLuint loc; GLint size; size_t offset; };
    const Attr attrs[] = {{0, 2, offsetof(Vertex, x)},   {1, 2, offsetof(Vertex, u)},    {2, 2, offsetof(Vertex, lx)},
                          {3, 4, offsetof(Vertex, hx)},  {4, 2, offsetof(Vertex, mode)}, {5, 4, offsetof(Vertex, cx0)},
                          {6, 4, offsetof(Vertex, r)}};
    for (const Attr& a : attrs) {
        glEnableVertexAttribArray(a.loc);
        glVertexAttribPointer(a.loc, a.size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(a.offset));
    }
    glBindVertexArray(0);
    return true;
}

void Painter::Begin(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    drawCalls_ = 0;
    vertices_.clear();
    ClearClip();
    SetRotation({0, 0}, 0);
}

void Painter::End() { Flush(); }

void Painter::SetClip(const PixelRect& c) {
    clip_[0] = std::max(c.x, 0.0f);
    clip_[1] = std::max(c.y, 0.0f);
    clip_[2] = std::min(c.Right(), float(width_));
    clip_[3] = std::min(c.Bottom(), float(height_));
}

void Painter::ClearClip() { SetClip({0, 0, float(width_), float(height_)}); }

Painter::Vertex Painter::Base(Color c) const {
    Vertex v{};
    v.cx0 = clip_[0];
    v.cy0 = clip_[1];
    v.cx1 = clip_[2];
    v.cy1 = clip_[3];
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    return v;
}

void Painter::SetRotation(Vec2 pivot, float degrees) {
    rotated_ = std::abs(degrees) > 1e-4f;
    pivot_ = pivot;
    cos_ = std::cos(degrees * math::kDeg2Rad);
    sin_ = std::sin(degrees * math::kDeg2Rad);
}

void Painter::Push(const Vertex& a, const Vertex& b, const Vertex& c) {
    for (const Vertex* v : {&a, &b, &c}) {
        vertices_.push_back(*v);
        if (rotated_) {
            // y points down, so this turns clockwise as seen on screen.
            Vertex& w = vertices_.back();
            float dx = w.x - pivot_.x, dy = w.y - pivot_.y;
            w.x = pivot_.x + dx * cos_ - dy * sin_;
            w.y = pivot_.y + dx * sin_ + dy * cos_;
        }
    }
}

void Painter::Shape(const PixelRect& r, float radius, float ring, float soft, float pad, Color color, float mode) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    float cx = r.x + hx, cy = r.y + hy;
    Vertex v = Base(color);
    v.hx = hx;
    v.hy = hy;
    v.radius = math::Clamp(radius, 0.0f, std::min(hx, hy));
    v.ring = ring;
    v.mode = mode;
    v.soft = soft;
    // One pixel (or the blur) of margin so the antialiased edge is not cut off.
    float e = pad + 1;
    Vertex q[4];
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        q[i] = v;
        q[i].lx = sx[i] * (hx + e);
        q[i].ly = sy[i] * (hy + e);
        q[i].x = cx + q[i].lx;
        q[i].y = cy + q[i].ly;
    }
    Push(q[0], q[1], q[2]);
    Push(q[0], q[2], q[3]);
}

void Painter::RoundedRect(const PixelRect& r, float radius, Color fill) { Shape(r, radius, 0, 0, 0, fill); }

void Painter::RoundedOutline(const PixelRect& r, float radius, float thickness, Color color) {
    if (thickness <= 0) return;
    Shape(r, radius, thickness, 0, 0, color);
}

void Painter::SoftShadow(const PixelRect& r, float radius, float blur, Color color) {
    Shape(r, radius, 0, std::max(blur, 0.5f), std::max(blur, 0.5f), color);
}

void Painter::Ellipse(const PixelRect& r, Color fill) { Shape(r, 0, 0, 0, 0, fill, 3); }

void Painter::EllipseOutline(const PixelRect& r, float thickness, Color color) {
    if (thickness <= 0) return;
    Shape(r, 0, thickness, 0, 0, color, 3);
}

void Painter::Circle(Vec2 c, float radius, Color fill) {
    Shape({c.x - radius, c.y - radius, radius * 2, radius * 2}, radius, 0, 0, 0, fill);
}

void Painter::Triangle(Vec2 a, Vec2 b, Vec2 c, Color fill) {
    Vertex v = Base(fill);
    v.mode = 2;
    Vertex va = v, vb = v, vc = v;
    va.x = a.x, va.y = a.y;
    vb.x = b.x, vb.y = b.y;
    vc.x = c.x, vc.y = c.y;
    Push(va, vb, vc);
}

float Painter::Ascent(const TextStyle& style) {
    if (!atlas_ || !atlas_->Ready()) return 0;
    return atlas_->Metrics(static_cast<int>(std::lround(style.size)), style.bold).ascender;
}

Vec2 Painter::MeasureText(const std::string& utf8, const TextStyle& style) {
    if (!atlas_ || !atlas_->Ready()) return {0, 0};
    int px = static_cast<int>(std::lround(style.size));
    FontMetrics m = atlas_->Metrics(px, style.bold);
    float w = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodepoint(utf8, i);
        if (previous) w += atlas_->Kerning(previous, cp, px, style.bold);
        const Glyph* g = atlas_->Get(cp, px, style.bold);
        if (!g) {
            Flush();
            g = atlas_->Get(cp, px, style.bold);
        }
        if (g) w += g->advance;
        previous = cp;
    }
    return {w, m.ascender - m.descender};
}

float Painter::Text(const std::string& utf8, Vec2 topLeft, const TextStyle& style) {
    if (!atlas_ || !atlas_->Ready() || style.color.a <= 0) return 0;
    int px = static_cast<int>(std::lround(style.size));
    if (px <= 0) return 0;
    FontMetrics m = atlas_->Metrics(px, style.bold);
    // Glyphs sit on whole pixels: they were rasterised for exactly this size.
    float penX = std::round(topLeft.x);
    float baseline = std::round(topLeft.y + m.ascender);
    uint32_t previous = 0;
    Vertex v = Base(style.color);
    v.mode = 1;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodepoint(utf8, i);
        if (previous) penX += atlas_->Kerning(previous, cp, px, style.bold);
        const Glyph* g = atlas_->Get(cp, px, style.bold);
        if (!g) {
            // The atlas was emptied for room: draw what refers to the old contents first.
            Flush();
            g = atlas_->Get(cp, px, style.bold);
        }
        previous = cp;
        if (!g) continue;
        if (g->width > 0 && g->height > 0) {
            float x0 = std::round(penX) + g->left, y0 = baseline - g->top;
            float x1 = x0 + g->width, y1 = y0 + g->height;
            Vertex q[4] = {v, v, v, v};
            q[0].x = x0, q[0].y = y0, q[0].u = g->u0, q[0].v = g->v0;
            q[1].x = x1, q[1].y = y0, q[1].u = g->u1, q[1].v = g->v0;
            q[2].x = x1, q[2].y = y1, q[2].u = g->u1, q[2].v = g->v1;
            q[3].x = x0, q[3].y = y1, q[3].u = g->u0, q[3].v = g->v1;
            Push(q[0], q[1], q[2]);
            Push(q[0], q[2], q[3]);
        }
        penX += g->advance;
    }
    return penX - std::round(topLeft.x);
}

void Painter::Flush() {
    if (vertices_.empty()) return;
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenLoc_, float(width_), float(height_));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_ && atlas_->Ready() ? atlas_->Texture() : 0);
    glUniform1i(atlasLoc_, 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    ++drawCalls_;
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    vertices_.clear();
}
