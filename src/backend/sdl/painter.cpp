#include "backend/sdl/painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "backend/sdl/gl_program.h"
#include "backend/sdl/shaders.h"

Painter::~Painter() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (GLuint program : programs_) {
        if (program) glDeleteProgram(program);
    }
}

bool Painter::Init(GlyphAtlas* atlas, std::string& error) {
    atlas_ = atlas;
    const struct {
        Kind kind;
        const char* name;
        const char* define;
    } programs[] = {{Kind::Flat, "painter (flat)", "#define FLAT\n"},
                    {Kind::Edge, "painter (edges)", "#define EDGE\n"},
                    {Kind::Glyph, "painter (glyph)", "#define GLYPH\n"}};
    for (const auto& p : programs) {
        const int k = static_cast<int>(p.kind);
        programs_[k] = BuildProgram(p.name, kCanvasVertex, kCanvasFragment, error, p.define);
        if (!programs_[k]) return false;
        screenLocs_[k] = glGetUniformLocation(programs_[k], "uScreen");
        if (p.kind == Kind::Glyph) {
            glUseProgram(programs_[k]);
            glUniform1i(glGetUniformLocation(programs_[k], "uAtlas"), 0);
            glUseProgram(0);
        }
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    struct Attr { GLuint loc; GLint size; size_t offset; };
    const Attr attrs[] = {{0, 2, offsetof(Vertex, x)},  {1, 2, offsetof(Vertex, u)},    {2, 2, offsetof(Vertex, lx)},
                          {3, 4, offsetof(Vertex, hx)}, {4, 2, offsetof(Vertex, mode)}, {5, 4, offsetof(Vertex, r)}};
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
    batchCount_ = 0;
    piece_.clear();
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

Painter::Vertex Painter::Base(Color c) const {
    Vertex v{};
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

namespace {

// A corner where the segment from `a` to `b` crosses a clip line: every value of a corner varies
// linearly over the screen, so the one in between is the same mix of both ends.
template <typename V>
V Between(const V& a, const V& b, float t) {
    static_assert(sizeof(V) % sizeof(float) == 0, "a corner is floats only");
    V out;
    const float* pa = &a.x;
    const float* pb = &b.x;
    float* po = &out.x;
    for (size_t i = 0; i < sizeof(V) / sizeof(float); ++i) po[i] = pa[i] + (pb[i] - pa[i]) * t;
    return out;
}

// Keeps the part of the convex polygon `in` on one side of a clip line: `axis` 0 is x, 1 is y;
// `keepBelow` keeps what is at or below `limit` rather than at or above it.
template <typename V>
int CutPolygon(const V* in, int count, V* out, int axis, float limit, bool keepBelow) {
    auto at = [axis](const V& v) { return axis ? v.y : v.x; };
    auto inside = [&](const V& v) { return keepBelow ? at(v) <= limit : at(v) >= limit; };
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const V& a = in[i];
        const V& b = in[(i + 1) % count];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out[n++] = a;
        if (ia != ib) out[n++] = Between(a, b, (limit - at(a)) / (at(b) - at(a)));
    }
    return n;
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.Right(), b.Right()) - x, std::max(a.Bottom(), b.Bottom()) - y};
}

}  // namespace

void Painter::AddPolygon(Vertex* corners, int count) {
    if (clip_[2] <= clip_[0] || clip_[3] <= clip_[1]) return;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < count; ++i) {
        Vertex& w = corners[i];
        if (rotated_) {
            // y points down, so this turns clockwise as seen on screen.
            float dx = w.x - pivot_.x, dy = w.y - pivot_.y;
            w.x = pivot_.x + dx * cos_ - dy * sin_;
            w.y = pivot_.y + dx * sin_ + dy * cos_;
        }
        x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
    }
    if (x1 <= clip_[0] || x0 >= clip_[2] || y1 <= clip_[1] || y0 >= clip_[3]) return;
    // Only a clip line inside the screen cuts: the rasteriser keeps to the screen by itself. Each
    // cut adds at most one corner: four cuts of a quad leave at most eight.
    Vertex cut[2][8];
    const Vertex* polygon = corners;
    const bool cuts[4] = {x0 < clip_[0] && clip_[0] > 0, x1 > clip_[2] && clip_[2] < float(width_),
                          y0 < clip_[1] && clip_[1] > 0, y1 > clip_[3] && clip_[3] < float(height_)};
    for (int side = 0, into = 0; side < 4; ++side) {
        if (!cuts[side]) continue;
        count = CutPolygon(polygon, count, cut[into], side / 2, clip_[(side % 2) * 2 + side / 2], side % 2 == 1);
        if (count < 3) return;
        polygon = cut[into];
        into ^= 1;
    }
    x0 = std::max(x0, clip_[0]), y0 = std::max(y0, clip_[1]);
    x1 = std::min(x1, clip_[2]), y1 = std::min(y1, clip_[3]);
    for (int i = 1; i + 1 < count; ++i) {
        piece_.push_back(polygon[0]);
        piece_.push_back(polygon[i]);
        piece_.push_back(polygon[i + 1]);
    }
    pieceBounds_ = Union(pieceBounds_, {x0, y0, x1 - x0, y1 - y0});
}

void Painter::AddRect(Vertex v, Vec2 centre, float x0, float y0, float x1, float y1) {
    Vertex q[4] = {v, v, v, v};
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        q[i].lx = xs[i];
        q[i].ly = ys[i];
        q[i].x = centre.x + xs[i];
        q[i].y = centre.y + ys[i];
    }
    AddPolygon(q, 4);
}

Painter::Batch* Painter::LatestDraw(Kind kind) {
    for (size_t i = batchCount_; i-- > 0;) {
        Batch& batch = batches_[i];
        if (batch.kind == kind) return &batch;
        if (Overlap(batch.all, pieceBounds_) &&
            std::any_of(batch.pieces.begin(), batch.pieces.end(),
                        [&](const PixelRect& r) { return Overlap(r, pieceBounds_); })) {
            return nullptr;
        }
    }
    return nullptr;
}

void Painter::Place(Kind kind) {
    if (piece_.empty()) {
        pieceBounds_ = {};
        return;
    }
    // The latest draw of this program, unless something painted after it lies under the piece.
    Batch* into = LatestDraw(kind);
    // Every flat piece is deep inside its shape, so the edge program gives it whole too: a small
    // one joins a draw of edges rather than start a draw of its own.
    if (!into && kind == Kind::Flat && pieceBounds_.width * pieceBounds_.height <= kSmallPiece) {
        into = LatestDraw(Kind::Edge);
    }
    if (!into) {
        if (batchCount_ == batches_.size()) batches_.emplace_back();
        into = &batches_[batchCount_++];
        into->kind = kind;
        into->vertices.clear();
        into->pieces.clear();
        into->all = {};
    }
    into->vertices.insert(into->vertices.end(), piece_.begin(), piece_.end());
    into->pieces.push_back(pieceBounds_);
    into->all = Union(into->all, pieceBounds_);
    piece_.clear();
    pieceBounds_ = {};
}

void Painter::Shape(const PixelRect& r, float radius, float ring, float soft, float pad, Color color, float mode) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    const Vec2 centre{r.x + hx, r.y + hy};
    Vertex v = Base(color);
    v.hx = hx;
    v.hy = hy;
    v.radius = math::Clamp(radius, 0.0f, std::min(hx, hy));
    v.ring = ring;
    v.mode = mode;
    v.soft = soft;
    const Kind kind = Kind::Edge;
    // One pixel (or the blur) of margin so the antialiased edge is not cut off.
    const float ox = hx + pad + 1, oy = hy + pad + 1;
    // The inside, where the edge test gives the fill exactly (inside a ring: nothing), goes in
    // rows from the middle outwards, each as wide as the inside is all along it; beside and
    // beyond them the band pays for the edge. `band` is how far in from the edge that test
    // leaves off: the antialiased pixel, the blur, or the ring and its pixel.
    const float band = ring > 0 ? ring + 0.5f : std::max(soft, 0.5f);
    struct Row {
        float y, halfWidth;  // the row reaches from the one before it to `y` from the middle
    };
    Row rows[4];
    int count = 0;
    if (mode < 2.5f) {
        // Straight sides in the middle, then the square inside each corner's circle shrunk by
        // the band, then between the corners up to the band below the top.
        const float round = std::max(v.radius, band);
        const float corner = round - (round - band) * 0.70710678f;
        rows[count++] = {hy - round, hx - band};
        rows[count++] = {hy - corner, hx - corner};
        rows[count++] = {hy - band, hx - round};
    } else {
        // Within the ellipse shrunk by the band: at height y the row is as wide as the shrunk
        // ellipse is at the row's outer end.
        const float reach = 1.0f - band / std::min(hx, hy);
        const float ends[4] = {0.5f, 0.75f, 0.9f, 1.0f};
        for (float end : ends) {
            const float w = std::sqrt(std::max(reach * reach - end * end * reach * reach, 0.0f));
            rows[count++] = {hy * reach * end, hx * w};
        }
    }
    // A small shape is cheaper drawn whole than in pieces.
    if (std::none_of(rows, rows + count, [](const Row& row) { return row.y >= 2 && row.halfWidth >= 2; })) {
        AddRect(v, centre, -ox, -oy, ox, oy);
        Place(kind);
        return;
    }
    float from = 0;  // the rows so far reach this far up and down from the middle
    for (int i = 0; i < count; ++i) {
        const Row& row = rows[i];
        if (row.y <= from) continue;
        const float k = std::max(row.halfWidth, 0.0f);
        for (float side : {-1.0f, 1.0f}) {
            // The middle row is one band across both halves; the others come above and below it.
            if (from == 0 && side > 0) break;
            const float y0 = from == 0 ? -row.y : (side < 0 ? -row.y : from);
            const float y1 = from == 0 ? row.y : (side < 0 ? -from : row.y);
            if (ring <= 0 && k > 0) {
                AddRect(v, centre, -k, y0, k, y1);
                Place(Kind::Flat);
            }
            AddRect(v, centre, -ox, y0, -k, y1);
            Place(kind);
            AddRect(v, centre, k, y0, ox, y1);
            Place(kind);
        }
        from = row.y;
    }
    // Above and below the rows the band runs the full width.
    AddRect(v, centre, -ox, -oy, ox, -from);
    Place(kind);
    AddRect(v, centre, -ox, from, ox, oy);
    Place(kind);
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

void Painter::Triangle(Vec2 a, Vec2 b, Vec2 c, Color fill) {
    Vertex v = Base(fill);
    v.mode = 2;
    // Deep inside a huge box: drawn by the edge program too, it comes out whole.
    v.hx = v.hy = 1e6f;
    Vertex corners[3] = {v, v, v};
    corners[0].x = a.x, corners[0].y = a.y;
    corners[1].x = b.x, corners[1].y = b.y;
    corners[2].x = c.x, corners[2].y = c.y;
    AddPolygon(corners, 3);
    Place(Kind::Flat);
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
            Place(Kind::Glyph);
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
            AddPolygon(q, 4);
        }
        penX += g->advance;
    }
    Place(Kind::Glyph);
    return penX - std::round(topLeft.x);
}

void Painter::Flush() {
    if (batchCount_ == 0) return;
    upload_.clear();
    for (size_t i = 0; i < batchCount_; ++i) {
        upload_.insert(upload_.end(), batches_[i].vertices.begin(), batches_[i].vertices.end());
    }
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_ && atlas_->Ready() ? atlas_->Texture() : 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size() * sizeof(Vertex)), upload_.data(),
                 GL_STREAM_DRAW);
    GLint first = 0;
    GLuint current = 0;
    for (size_t i = 0; i < batchCount_; ++i) {
        const int k = static_cast<int>(batches_[i].kind);
        if (programs_[k] != current) {
            current = programs_[k];
            glUseProgram(current);
            glUniform2f(screenLocs_[k], float(width_), float(height_));
        }
        const auto count = static_cast<GLsizei>(batches_[i].vertices.size());
        glDrawArrays(GL_TRIANGLES, first, count);
        first += count;
        ++drawCalls_;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    batchCount_ = 0;
}
