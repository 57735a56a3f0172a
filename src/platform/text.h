// Numbers as text and back, for log lines, labels, records and files. Every build of the game
// (g++ and libstdc++, clang and libc++, the browser's) goes through these, so the same value
// always prints the same text.
#pragma once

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
