// Numbers as text and back, for log lines, labels, records and files, and the quoting of what a
// file holds in error lines. Every build of the game (g++ and libstdc++, clang and libc++, the
// browser's) goes through these, so the same value always prints the same text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The shortest text that reads back to the same float: 3, 1.0001, 0.15, 1e+20. Fixed notation
// unless the exponent form is shorter; "inf", "-inf", "nan" for the values that are no number.
std::string FloatToText(float value);
std::string DoubleToText(double value);

// The whole text must be one finite decimal number ("-0.5", "2.", ".25", "1e-3"): no sign "+",
// no spaces, no hexadecimal, no inf or nan. A number beyond the type's range is none too.
std::optional<float> TextToFloat(std::string_view text);
std::optional<double> TextToDouble(std::string_view text);

// What a file or an argument holds, made safe to repeat in a one-line message: control
// characters, line and paragraph separators, direction overrides and bytes that are no UTF-8
// come out as \n, \u2028, \xff…. Longer texts are cut at `maxBytes` of output and end in "…",
// so a hostile file cannot make an error line huge.
std::string EscapeForLine(std::string_view text, size_t maxBytes = 80);
// The same between double quotes, with quotes and backslashes escaped too: "odd\nkey".
std::string QuoteForLine(std::string_view text, size_t maxBytes = 80);
