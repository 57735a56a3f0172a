/*
 * Turns text bytes into code points and code points into cached glyph bitmaps. Init finds and
 * opens the two faces and creates the texture, and must succeed before glyphs can be had. Get
 * looks a glyph up by code point, size and weight; on a miss it rasterises it, packs it left to
 * right in rows and uploads it. When the rows run out the whole atlas is emptied and the
 * generation goes up, so glyph pointers and texture coordinates taken earlier no longer hold.
 */
#include "backend/sdl/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>

namespace {
FT_Face Face(void* f) { return static_cast<FT_Face>(f); }

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Bold takes bit 0, the size bits 1 to 19 and the code point the bits from 20 up, so no two
// combinations collide: 'A' (65) at size 16 in bold is 65 << 20 | 33.
uint64_t Key(uint32_t codepoint, int size, bool bold) {
    return (uint64_t(codepoint) << 20) | (uint64_t(size & 0x7ffff) << 1) | (bold ? 1 : 0);
}
}  // namespace

uint32_t NextCodepoint(const std::string& text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    // The lead byte's high bits tell how many continuation bytes follow, and each of those adds
    // six bits. E2 82 AC has two: 0x02, then 0x82, then 0x20AC.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= text.size() || (byte(i + k) & 0xc0) != 0x80) {
            // Stops at the offending byte without consuming it, so E2 41 gives U+FFFD and then
            // 'A'. As k is at least 1, the index still moves on.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    i += extra + 1;
    return cp;
}

GlyphAtlas::~GlyphAtlas() {
    // Faces go before the library, because FT_Done_FreeType frees any still open and would leave
    // these pointers dangling.
    for (void* f : faces_) {
        if (f) FT_Done_Face(Face(f));
    }
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
    if (texture_) glDeleteTextures(1, &texture_);
}

bool GlyphAtlas::Init(const std::string& fontDir, std::string& error) {
    std::vector<std::string> dirs;
    if (!fontDir.empty()) dirs.push_back(fontDir);
    dirs.push_back("/usr/share/fonts/truetype/dejavu");
    dirs.push_back("/usr/share/fonts/TTF");
    std::string regular, bold;
    for (const auto& d : dirs) {
        // The first folder that has a file wins, separately for each weight, so fontDir takes
        // precedence and may supply just one of them.
        if (regular.empty() && Exists(d + "/DejaVuSans.ttf")) regular = d + "/DejaVuSans.ttf";
        if (bold.empty() && Exists(d + "/DejaVuSans-Bold.ttf")) bold = d + "/DejaVuSans-Bold.ttf";
    }
    if (regular.empty()) {
        error = "font DejaVuSans.ttf not found (install fonts-dejavu-core)";
        return false;
    }
    if (bold.empty()) bold = regular;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) {
        error = "FreeType does not start";
        return false;
    }
    // Stored at once, so the destructor frees it if a face fails to open below.
    library_ = lib;
    const std::string paths[2] = {regular, bold};
    for (int k = 0; k < 2; ++k) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, paths[k].c_str(), 0, &face)) {
            error = "font " + paths[k] + " cannot be read";
            return false;
        }
        faces_[k] = face;
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> zero(static_cast<size_t>(kSize) * kSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
    return true;
}

bool GlyphAtlas::SetSize(int pixelSize, bool bold) {
    int k = bold ? 1 : 0;
    if (!faces_[k]) return false;
    if (faceSize_[k] != pixelSize) {
        if (FT_Set_Pixel_Sizes(Face(faces_[k]), 0, static_cast<FT_UInt>(pixelSize))) return false;
        faceSize_[k] = pixelSize;
    }
    return true;
}

void GlyphAtlas::Clear() {
    glyphs_.clear();
    penX_ = penY_ = 1;
    rowHeight_ = 0;
    ++generation_;
}

FontMetrics GlyphAtlas::Metrics(int pixelSize, bool bold) {
    FontMetrics m;
    if (!SetSize(pixelSize, bold)) return m;
    const FT_Size_Metrics& s = Face(faces_[bold ? 1 : 0])->size->metrics;
    // FreeType gives these in 64ths of a pixel: 832 is 13 pixels.
    m.ascender = s.ascender / 64.0f;
    m.descender = s.descender / 64.0f;
    m.lineHeight = s.height / 64.0f;
    return m;
}

float GlyphAtlas::Kerning(uint32_t left, uint32_t right, int pixelSize, bool bold) {
    FT_Face face = Face(faces_[bold ? 1 : 0]);
    if (!face || !FT_HAS_KERNING(face) || !SetSize(pixelSize, bold)) return 0;
    FT_Vector delta{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &delta);
    return delta.x / 64.0f;
}

const Glyph* GlyphAtlas::Get(uint32_t codepoint, int pixelSize, bool bold) {
    if (!texture_ || pixelSize <= 0 || pixelSize > 400) return nullptr;
    uint64_t key = Key(codepoint, pixelSize, bold);
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return &found->second;
    if (!SetSize(pixelSize, bold)) return nullptr;
    FT_Face face = Face(faces_[bold ? 1 : 0]);
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    // A character the font lacks is drawn as '?'. The second test ends the recursion when '?'
    // itself is missing.
    if (index == 0 && codepoint != '?') return Get('?', pixelSize, bold);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
        return nullptr;
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // Must come before the row checks: a glyph too big for an empty atlas would otherwise empty it
    // on every request.
    if (w + 2 > kSize || h + 2 > kSize) return nullptr;
    // With penX_ at 1000 a glyph 30 wide would end past 1024, so it opens a new row below the
    // tallest glyph of this one.
    if (penX_ + w + 1 > kSize) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (penY_ + h + 1 > kSize) {
        // Full: start over; the caller draws what it already queued before asking again.
        Clear();
        return nullptr;
    }
    Glyph g;
    g.width = w;
    g.height = h;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.advance = face->glyph->advance.x / 64.0f;
    g.u0 = float(penX_) / kSize;
    g.v0 = float(penY_) / kSize;
    g.u1 = float(penX_ + w) / kSize;
    g.v1 = float(penY_ + h) / kSize;
    // A space has no bitmap to upload but is still cached for its advance.
    if (w > 0 && h > 0) {
        std::vector<uint8_t> rows(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            // The bitmap's pitch can differ from its width, so rows are copied singly into a tight
            // buffer.
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            std::copy(src, src + w, rows.begin() + static_cast<ptrdiff_t>(y) * w);
        }
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Rows are packed tight; the default alignment of 4 would skew a glyph 7 pixels wide.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, penX_, penY_, w, h, GL_RED, GL_UNSIGNED_BYTE, rows.data());
    }
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    // Map entries stay put when others are added, so the pointer holds until Clear.
    return &(glyphs_[key] = g);
}
