/*
 * Turns label text into positioned, coloured runs. ParseRichText cuts the string into spans of one
 * style each, then LayoutText measures them, breaks them into lines and places those in the
 * settings' rectangle. Widths come from a replaceable measuring function, or from an estimate by
 * character count while none is set. Replacing the function raises a generation number, by which a
 * holder of finished lines can tell that their widths are out of date.
 */
#include "engine/canvas/text_layout.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"

namespace {

TextMeasureFn& MeasureSlot() {
    static TextMeasureFn measure;
    return measure;
}

unsigned& MeasureGeneration() {
    static unsigned generation = 0;
    return generation;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA".
bool ParseHexColor(const std::string& s, Color& out) {
    // The two lengths leave 6 or 8 digits, so the loop can read them in pairs without passing the
    // end. With 6 digits alpha stays 1: "#FF8000" gives 1, 128/255 and 0.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

bool ParseSize(const std::string& s, float& out) {
    auto v = TextToFloat(s);
    // Written as a negation so that NaN is turned away as well.
    if (!v || !(*v > 0.0f) || *v > 10000.0f) return false;
    out = *v;
    return true;
}

// Styles open at the current position. Bold is a depth and the others are stacks, so closing an
// inner tag brings back the outer style; a closing tag with nothing open changes nothing but is
// still removed from the text.
struct StyleState {
    int bold = 0;
    std::vector<Color> colors;
    std::vector<float> sizes;
};

// Recognises one tag at text[pos] == '<'; returns its length, or 0 when it is plain text.
size_t ApplyTag(const std::string& text, size_t pos, StyleState& state) {
    size_t close = text.find('>', pos);
    if (close == std::string::npos) return 0;
    std::string tag = text.substr(pos + 1, close - pos - 1);
    size_t length = close - pos + 1;
    if (tag == "b") {
        ++state.bold;
        return length;
    }
    if (tag == "/b") {
        if (state.bold > 0) --state.bold;
        return length;
    }
    if (tag == "/color") {
        if (!state.colors.empty()) state.colors.pop_back();
        return length;
    }
    if (tag == "/size") {
        if (!state.sizes.empty()) state.sizes.pop_back();
        return length;
    }
    if (tag.rfind("color=", 0) == 0) {
        Color c;
        if (!ParseHexColor(tag.substr(6), c)) return 0;
        state.colors.push_back(c);
        return length;
    }
    if (tag.rfind("size=", 0) == 0) {
        float size;
        if (!ParseSize(tag.substr(5), size)) return 0;
        state.sizes.push_back(size);
        return length;
    }
    return 0;
}

// A stretch of one span that is either all spaces or has none. The span is kept as an index, and
// the width in pixels is measured once and reused for breaking and placing.
struct Piece {
    size_t span;
    std::string text;
    float width;
};

struct Line {
    std::vector<Piece> pieces;
    float width = 0;
};

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

void SetCanvasTextMeasure(TextMeasureFn measure) {
    MeasureSlot() = std::move(measure);
    ++MeasureGeneration();
}

unsigned CanvasTextMeasureGeneration() { return MeasureGeneration(); }

float MeasureCanvasText(std::string_view utf8, float pixelSize, bool bold) {
    if (const TextMeasureFn& m = MeasureSlot()) return m(utf8, pixelSize, bold);
    return static_cast<float>(CodePoints(utf8)) * pixelSize * (bold ? 0.6f : 0.55f);
}

std::vector<TextSpan> ParseRichText(const std::string& text, bool rich, float size, bool bold) {
    std::vector<TextSpan> spans;
    if (!rich) {
        // Plain text gives one span even when empty, whereas empty rich text gives none.
        spans.push_back({text, bold, false, Color(), size});
        return spans;
    }
    StyleState state;
    TextSpan current{"", bold, false, Color(), size};
    auto flush = [&] {
        if (!current.text.empty()) spans.push_back(current);
        current.text.clear();
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            StyleState next = state;
            if (size_t length = ApplyTag(text, i, next)) {
                // Text gathered so far belongs to the old style, so it must be stored before
                // current takes the new one.
                flush();
                state = std::move(next);
                current.bold = bold || state.bold > 0;
                current.hasColor = !state.colors.empty();
                current.color = current.hasColor ? state.colors.back() : Color();
                current.size = state.sizes.empty() ? size : state.sizes.back();
                i += length;
                continue;
            }
        }
        current.text += text[i];
        ++i;
    }
    flush();
    return spans;
}

std::string PlainTextOf(const std::vector<TextSpan>& spans) {
    std::string out;
    for (const auto& s : spans) out += s.text;
    return out;
}

// Breaks lines greedily. Words and the spaces before them are held back until the word is
// complete, so a word whose style changes midway is still placed whole. The result has at least
// one line, without runs when there is no text.
std::vector<DrawTextLine> LayoutText(const std::vector<TextSpan>& spans, const TextLayoutSettings& settings) {
    const float ppu = settings.pixelsPerUnit;
    const float maxWidth = settings.rect.width;
    std::vector<Line> lines(1);
    std::vector<float> lineSizes(1, 0.0f);  // largest pixel size per line
    std::vector<Piece> word, spaces;
    float wordWidth = 0, spacesWidth = 0;

    auto measure = [&](size_t span, std::string_view text) {
        return MeasureCanvasText(text, spans[span].size * ppu, spans[span].bold);
    };
    auto noteSize = [&](size_t span) {
        lineSizes.back() = std::max(lineSizes.back(), spans[span].size * ppu);
    };
    auto newLine = [&] {
        lines.emplace_back();
        lineSizes.push_back(0.0f);
    };
    auto placeWord = [&] {
        if (word.empty()) return;
        Line* line = &lines.back();
        // A word that starts a line stays there even if it is too wide. Otherwise, with 60 used, 5
        // of spaces, a word of 40 and a limit of 100, 105 is too much: the word opens a new line
        // and the spaces are dropped. The 0.01 absorbs rounding when a text fits exactly.
        if (settings.wrap && !line->pieces.empty() && line->width + spacesWidth + wordWidth > maxWidth + 0.01f) {
            newLine();
            // Adding a line may move the vector's storage, so the old pointer cannot be kept.
            line = &lines.back();
            spaces.clear();
            spacesWidth = 0;
        }
        for (auto& p : spaces) line->pieces.push_back(std::move(p));
        line->width += spacesWidth;
        for (auto& p : word) {
            noteSize(p.span);
            line->pieces.push_back(std::move(p));
        }
        line->width += wordWidth;
        word.clear();
        spaces.clear();
        wordWidth = spacesWidth = 0;
    };

    for (size_t s = 0; s < spans.size(); ++s) {
        const std::string& text = spans[s].text;
        size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\n') {
                placeWord();
                // A line without words takes the size of the span holding its newline, so blank
                // lines keep their height.
                if (lineSizes.back() == 0.0f) noteSize(s);
                spaces.clear();
                spacesWidth = 0;
                newLine();
                ++i;
            } else if (c == ' ') {
                // Only a space, a newline or the end of all text completes a word; the end of a
                // span does not.
                placeWord();
                size_t j = i;
                while (j < text.size() && text[j] == ' ') ++j;
                std::string run = text.substr(i, j - i);
                float w = measure(s, run);
                spaces.push_back({s, std::move(run), w});
                spacesWidth += w;
                i = j;
            } else {
                size_t j = i;
                while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
                std::string run = text.substr(i, j - i);
                float w = measure(s, run);
                word.push_back({s, std::move(run), w});
                wordWidth += w;
                i = j;
            }
        }
    }
    placeWord();
    // Trailing spaces of the last line are not shown.

    const float fallbackSize = (spans.empty() ? 14.0f : spans.front().size) * ppu;
    std::vector<DrawTextLine> out;
    out.reserve(lines.size());
    float total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Still zero only for a last line without words, as after a final newline.
        float size = lineSizes[i] > 0.0f ? lineSizes[i] : fallbackSize;
        lineSizes[i] = size;
        total += kLineHeightFactor * size * settings.lineSpacing;
    }
    // The alignment values run row by row, three to a row: 5 gives column 2 and row 1, which is
    // right-aligned and vertically centred.
    const int column = static_cast<int>(settings.alignment) % 3;
    const int row = static_cast<int>(settings.alignment) / 3;
    const DrawRect& r = settings.rect;
    float top = row == 0 ? r.y : row == 1 ? r.y + (r.height - total) * 0.5f : r.y + r.height - total;

    for (size_t i = 0; i < lines.size(); ++i) {
        DrawTextLine line;
        line.top = top;
        line.height = kLineHeightFactor * lineSizes[i] * settings.lineSpacing;
        // Line spacing is left out here, so it changes the room below the baseline and not the
        // text's place in its line.
        line.baseline = top + kBaselineFactor * lineSizes[i];
        float width = lines[i].width;
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - width) * 0.5f : r.x + r.width - width;
        for (Piece& p : lines[i].pieces) {
            const TextSpan& span = spans[p.span];
            // A colour tag replaces the label's colour but is still scaled by its alpha, so tagged
            // text fades with the label: 0.5 in the tag and 0.5 in the label give 0.25 before the
            // tint.
            Color color = span.hasColor ? Color(span.color.r, span.color.g, span.color.b,
                                                span.color.a * settings.color.a)
                                        : settings.color;
            color = Multiply(color, settings.tint);
            float size = span.size * ppu;
            // Neighbouring pieces that look the same join into one run, which keeps the x of its
            // first piece. Otherwise each word and each gap would be a run of its own.
            bool extend = !line.runs.empty() && line.runs.back().color == color &&
                          line.runs.back().fontSize == size && line.runs.back().bold == span.bold;
            if (extend) {
                line.runs.back().text += p.text;
                line.runs.back().width += p.width;
            } else {
                line.runs.push_back({std::move(p.text), x, p.width, size, span.bold, color});
            }
            x += p.width;
        }
        out.push_back(std::move(line));
        // Read from the stored line, since line itself has just been moved from.
        top += out.back().height;
    }
    return out;
}
