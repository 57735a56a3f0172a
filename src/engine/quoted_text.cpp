/*
 * Walks text one UTF-8 sequence at a time and rebuilds it so that it stays on a single line.
 * Sequences that are fit to show pass through untouched, while line breaks, control and
 * direction-changing code points and malformed bytes become backslash escapes. Both public
 * functions run the same loop; the quoting one also escapes quotes and backslashes and puts its
 * outer quotes on top of the byte budget.
 */
#include <cstdint>

#include "platform/text.h"

namespace {
// The length of the well-formed UTF-8 sequence starting at `at` and its code point, or 0 when
// the bytes there are no UTF-8 (overlong forms, surrogates and code points past U+10FFFF
// included).
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t& code) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // The shifted mask keeps just the payload bits of the lead byte: 0x1f for length 2, 0x0f for 3
    // and 0x07 for 4.
    code = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    // Indexed by length: the smallest code point that needs that many bytes. The bytes c0 80
    // decode to 0, below 0x80, and so are refused as overlong.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

// Code points that would break a line or turn the text around on a terminal.
bool Hidden(uint32_t code) {
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) || code == 0xfeff;
}

std::string Hex(uint32_t value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = kDigits[value & 0xf];
    return out;
}
}  // namespace

namespace {
std::string Escape(std::string_view text, size_t maxBytes, bool quoted) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = Utf8Sequence(text, at, code);
        std::string piece;
        if (length == 0) {
            // Only one byte is consumed, so decoding picks up again at the very next byte.
            piece = "\\x" + Hex(static_cast<uint8_t>(text[at]), 2);
            length = 1;
        } else if (quoted && (code == '"' || code == '\\')) {
            piece = std::string("\\") + static_cast<char>(code);
        } else if (code == '\n') {
            piece = "\\n";
        } else if (code == '\r') {
            piece = "\\r";
        } else if (code == '\t') {
            piece = "\\t";
        } else if (Hidden(code)) {
            // Four digits are enough, since the highest code Hidden accepts is 0xfeff.
            piece = "\\u" + Hex(code, 4);
        } else {
            piece = std::string(text.substr(at, length));
        }
        // Pieces go in whole or not at all, so the cut never splits a sequence or an escape. The
        // ellipsis comes on top of maxBytes.
        if (out.size() + piece.size() > maxBytes) {
            out += "…";
            break;
        }
        out += piece;
        at += length;
    }
    return out;
}

}  // namespace

std::string EscapeForLine(std::string_view text, size_t maxBytes) { return Escape(text, maxBytes, false); }

std::string QuoteForLine(std::string_view text, size_t maxBytes) { return "\"" + Escape(text, maxBytes, true) + "\""; }
