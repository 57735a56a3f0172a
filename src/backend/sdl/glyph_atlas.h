// Glyphs of the regular and bold DejaVu faces rasterised by FreeType at the exact pixel size
// they are drawn at (so text stays crisp at any canvas scale), packed into one GL texture.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas, 0..1
    int width = 0, height = 0;             // bitmap pixels
    int left = 0, top = 0;                 // bitmap offset from the pen, top is up from the baseline
    float advance = 0;                     // pixels
};

struct FontMetrics {
    float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender is negative
};

class GlyphAtlas {
public:
    GlyphAtlas() = default;
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Finds the fonts (in `fontDir` if given, else the system's DejaVu folder).
    bool Init(const std::string& fontDir, std::string& error);
    bool Ready() const { return texture_ != 0; }
    GLuint Texture() const { return texture_; }

    // Nullptr for a glyph that cannot be had (no font, or no room even in an empty atlas).
    const Glyph* Get(uint32_t codepoint, int pixelSize, bool bold);
    FontMetrics Metrics(int pixelSize, bool bold);
    float Kerning(uint32_t left, uint32_t right, int pixelSize, bool bold);
    // Bumped when the atlas was emptied to make room: glyphs fetched before are stale.
    int Generation() const { return generation_; }

    static constexpr int kSize = 1024;

private:
    bool SetSize(int pixelSize, bool bold);
    void Clear();

    void* library_ = nullptr;
    void* faces_[2] = {nullptr, nullptr};
    int faceSize_[2] = {0, 0};
    GLuint texture_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    int generation_ = 0;
};

// Decodes one UTF-8 code point at `i`, advancing it; malformed bytes give U+FFFD.
uint32_t NextCodepoint(const std::string& text, size_t& i);
