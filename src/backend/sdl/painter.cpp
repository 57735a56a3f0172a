/*
 * Collects 2D shapes and text as triangles in one list and sends the list to the GPU in as few
 * draws as it can. Shapes, triangles and glyphs start from Base, which stamps the current clip and
 * colour into a vertex, and go through Push, which applies the rotation. Clip, shape size and mode
 * travel in the vertices and the shader acts on them per pixel, so changing them does not end the
 * batch. Flush draws the list, from End or when the atlas has no glyph to give. Init must succeed
 * first, and drawing belongs between Begin and End.
 */
#include "backend/sdl/painter.h"

#include <cmath>
#include <cstddef>

#include "backend/sdl/gl_program.h"

namespace {

// Everything but the position inside the shape is the same at every corner of a shape, so it
// goes to the pixels unblended ("flat"): a software rasteriser pays per pixel for every value it
// has to blend.
const char* kVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aMode;
layout(location = 5) in vec4 aClip;
layout(location = 6) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vLocal;  // the offset from the shape's centre, or the atlas position of a glyph's pixel
flat out vec4 vShape;
flat out vec2 vMode;
flat out vec4 vClip;
flat out vec4 vColor;
void main() {
    vLocal = aMode.x > 0.5 && aMode.x < 1.5 ? aUv : aLocal;
    vShape = aShape;
    vMode = aMode;
    vClip = aClip;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Mode 0: a rounded box by its signed distance (a ring when vShape.w > 0, blurred by vMode.y);
// mode 1: a glyph from the atlas; mode 2: the vertex colour as is; mode 3: an ellipse filling
// the box, by an approximate distance that is exact enough for a one-pixel edge.
const char* kFs = R"(#version 300 es
precision mediump float;
in highp vec2 vLocal;
flat in highp vec4 vShape;
flat in vec2 vMode;
flat in highp vec4 vClip;
flat in vec4 vColor;
uniform highp vec2 uScreen;
uniform sampler2D uAtlas;
out vec4 fragColor;
float roundBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    highp vec2 pos = vec2(gl_FragCoord.x, uScreen.y - gl_FragCoord.y);
    if (pos.x < vClip.x || pos.y < vClip.y || pos.x >= vClip.z || pos.y >= vClip.w) discard;
    float alpha = 1.0;
    if (vMode.x < 0.5 || vMode.x > 2.5) {
        float d = vMode.x < 0.5 ? roundBox(vLocal, vShape.xy, vShape.z)
                                : (length(vLocal / vShape.xy) - 1.0) * min(vShape.x, vShape.y);
        if (vShape.w > 0.0) d = abs(d + vShape.w * 0.5) - vShape.w * 0.5;
        float soft = max(vMode.y, 0.0);
        alpha = soft > 0.0 ? 1.0 - smoothstep(-soft, soft, d) : clamp(0.5 - d, 0.0, 1.0);
    } else if (vMode.x < 1.5) {
        // Glyphs were rasterised for exactly this size and sit on whole pixels: each pixel reads
        // its own texel, unfiltered, which a software rasteriser does many times faster.
        alpha = texelFetch(uAtlas, ivec2(vLocal * vec2(textureSize(uAtlas, 0))), 0).r;
    }
    float a = vColor.a * alpha;
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace

// Deleting GL objects needs their context to be current, so the painter has to go before the
// context does.
Painter::~Painter() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

// Keeps the atlas pointer without owning it, so the atlas must outlive the painter's drawing. The
// vertex array records the layout once; Flush then only binds it.
bool Painter::Init(GlyphAtlas* atlas, std::string& error) {
    atlas_ = atlas;
    program_ = BuildProgram("painter", kVs, kFs, error);
    if (!program_) return false;
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    atlasLoc_ = glGetUniformLocation(program_, "uAtlas");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    struct Attr { GLuint loc; GLint size; size_t offset; };
    // Location, float count and offset: these must agree with the layout lines of kVs and with the
    // order of fields in Vertex. An attribute of size 4 reads four neighbouring floats, so hx, hy,
    // radius and ring have to stay together.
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
    // At least one pixel each way, because the vertex shader divides by the screen size. The size
    // must be set before ClearClip, which reads it.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    drawCalls_ = 0;
    vertices_.clear();
    ClearClip();
    SetRotation({0, 0}, 0);
}

void Painter::End() { Flush(); }

// Cuts to the screen, not to the clip set before, so nested clips do not add up by themselves. A
// rectangle wholly off the screen gives a left edge beyond the right one, and the shader then
// discards every pixel. Already queued vertices keep the clip they were made with.
void Painter::SetClip(const PixelRect& c) {
    clip_[0] = std::max(c.x, 0.0f);
    clip_[1] = std::max(c.y, 0.0f);
    clip_[2] = std::min(c.Right(), float(width_));
    clip_[3] = std::min(c.Bottom(), float(height_));
}

void Painter::ClearClip() { SetClip({0, 0, float(width_), float(height_)}); }

// The rest of the vertex is zero, which means mode 0 with no ring and no blur until the caller
// fills it in.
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
    // Tiny angles count as none, so Push can leave the coordinates untouched and glyphs stay on
    // whole pixels.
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
            // Both offsets are taken before x is overwritten, since the new y needs the old x. At
            // 90 degrees a corner 10 to the right of the pivot ends up 10 below it. Only the
            // position turns: lx and ly stay in the shape's own frame, so its edges are still
            // measured correctly, and the clip stays upright.
            float dx = w.x - pivot_.x, dy = w.y - pivot_.y;
            w.x = pivot_.x + dx * cos_ - dy * sin_;
            w.y = pivot_.y + dx * sin_ + dy * cos_;
        }
    }
}

// Queues a quad around the shape and leaves the outline to the fragment shader, which works from
// the offset to the centre.
void Painter::Shape(const PixelRect& r, float radius, float ring, float soft, float pad, Color color, float mode) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    float cx = r.x + hx, cy = r.y + hy;
    Vertex v = Base(color);
    v.hx = hx;
    v.hy = hy;
    // A corner can be no larger than half the shorter side: a 100 by 40 box asked for radius 30
    // gets 20 and becomes a pill.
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
        // The offset grows with the margin while hx and hy keep the true half size, so the shader
        // sees the margin as outside the shape.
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
    // A ring of 0 means a filled shape to the shader, so a zero thickness must stop here.
    if (thickness <= 0) return;
    Shape(r, radius, thickness, 0, 0, color);
}

void Painter::SoftShadow(const PixelRect& r, float radius, float blur, Color color) {
    // The fade ends at a distance of `blur` outside the edge, so the quad is padded by the same
    // amount. The minimum of 0.5 keeps the shader on its blurred branch, as 0 selects the sharp
    // edge.
    Shape(r, radius, 0, std::max(blur, 0.5f), std::max(blur, 0.5f), color);
}

void Painter::Ellipse(const PixelRect& r, Color fill) { Shape(r, 0, 0, 0, 0, fill, 3); }

void Painter::EllipseOutline(const PixelRect& r, float thickness, Color color) {
    if (thickness <= 0) return;
    Shape(r, 0, thickness, 0, 0, color, 3);
}

void Painter::Circle(Vec2 c, float radius, Color fill) {
    // A square whose corner radius is half its side is a circle, so this shares mode 0 with the
    // boxes.
    Shape({c.x - radius, c.y - radius, radius * 2, radius * 2}, radius, 0, 0, 0, fill);
}

// Mode 2 has no distance to an edge, so the sides are not antialiased. The corners may come in
// either winding, as Flush turns culling off.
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

// Adds up the same kerning and advances as Text, without rounding the pen, so both agree on the
// width.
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
            // Get can return nothing when the atlas was emptied, so even measuring may have to
            // draw the queued glyphs before it asks again.
            Flush();
            g = atlas_->Get(cp, px, style.bold);
        }
        if (g) w += g->advance;
        previous = cp;
    }
    // The descender is subtracted: with 20 above the baseline and -5 below it the line is 25 high.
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
        // Set before the missing glyph is skipped, so the next character is kerned against this
        // one even though it drew nothing and took no width.
        previous = cp;
        if (!g) continue;
        if (g->width > 0 && g->height > 0) {
            // Only the drawn position is rounded while penX keeps its fraction, so errors do not
            // build up: advances of 7.4 from 0 place glyphs at 0, 7, 15 and 22. Since y points
            // down, the glyph's top is subtracted from the baseline.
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
    // Sets the state it depends on each time, because the 3D renderer uses the same context with
    // other settings.
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour blends by alpha, while the target's alpha builds up as coverage: 0.5 drawn over 0.5
    // gives 0.75.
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
    // Emptied so that nothing is drawn twice; the vector keeps its memory for the next batch.
    vertices_.clear();
}
