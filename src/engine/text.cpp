/*
 * Turns floats and doubles into the shortest text that reads back as the same value, and parses
 * such text strictly. Writing goes through ShortestText, which gets digits and a decimal point
 * position from double-conversion and picks the layout itself. Reading goes through ParseDecimal,
 * which takes the whole text as one finite number or returns nothing.
 */
#include "platform/text.h"

#include <double-conversion/double-conversion.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {

using double_conversion::DoubleToStringConverter;
using double_conversion::StringToDoubleConverter;

// Expects n of zero or more; 0 counts as one digit.
int DecimalDigits(int n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// The library finds the shortest digits that read back; the layout is the one every C++ library
// gives std::to_chars: fixed notation unless "d.ddde+XX" is strictly shorter. A fixed form longer
// than its digits shows the value's exact integer digits rather than zeros, as printf would.
std::string ShortestText(double value, bool single) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    char digits[DoubleToStringConverter::kBase10MaximalLength + 1];
    bool negative = false;
    int length = 0;
    int point = 0;
    // A float arrives here widened, so the single mode is needed: without it 0.1f would come out
    // with the many digits of its double value.
    DoubleToStringConverter::DoubleToAscii(value, single ? DoubleToStringConverter::SHORTEST_SINGLE
                                                         : DoubleToStringConverter::SHORTEST,
                                           0, digits, sizeof digits, &negative, &length, &point);
    std::string text = negative ? "-" : "";
    // The sign is already in the text, so negative zero becomes "-0".
    if (value == 0) return text + "0";

    // The value is 0.DIGITS times ten to the power of point: 1234.5 has digits "12345", point 4
    // and exponent 3.
    const int exponent = point - 1;
    // Both lengths leave out the minus sign, which would add the same to each. 0.0001 takes 6
    // characters fixed and 5 as "1e-04", so the exponent wins; 10000 takes 5 either way and stays
    // fixed.
    const int fixedLength = point <= 0 ? 2 - point + length : point < length ? length + 1 : point;
    const int exponentLength = (length == 1 ? 1 : length + 1) + 2 + std::max(2, DecimalDigits(std::abs(exponent)));

    if (exponentLength < fixedLength) {
        text += digits[0];
        if (length > 1) {
            text += '.';
            text.append(digits + 1, length - 1);
        }
        text += exponent < 0 ? "e-" : "e+";
        if (std::abs(exponent) < 10) text += '0';
        text += std::to_string(std::abs(exponent));
    } else if (point <= 0) {
        text += "0.";
        text.append(-point, '0');
        text.append(digits, length);
    } else if (point < length) {
        text.append(digits, point);
        text += '.';
        text.append(digits + point, length - point);
    } else if (point == length) {
        text.append(digits, length);
    } else {
        // Only integers below 10^23 get here.
        char exact[64];
        bool sign = false;
        int exactLength = 0;
        int exactPoint = 0;
        // Asks for the integer digits with none after the point. The float 123456792 has the
        // shortest digits "12345679" and point 9; this writes 123456792, not 123456790.
        DoubleToStringConverter::DoubleToAscii(value, DoubleToStringConverter::FIXED, 0, exact, sizeof exact, &sign,
                                               &exactLength, &exactPoint);
        text.append(exact, exactLength);
        // The digits may end before the decimal point; the places left are zeros.
        text.append(exactPoint - exactLength, '0');
    }
    return text;
}

template <class Number> std::optional<Number> ParseDecimal(std::string_view text) {
    // The converter itself would accept a leading plus.
    if (text.empty() || text.front() == '+') return std::nullopt;
    const StringToDoubleConverter converter(StringToDoubleConverter::NO_FLAGS, NAN, NAN, nullptr, nullptr);
    int processed = 0;
    const int length = static_cast<int>(text.size());
    Number value;
    // Parsed straight to float, since going through double would round twice.
    if constexpr (std::is_same_v<Number, float>) {
        value = converter.StringToFloat(text.data(), length, &processed);
    } else {
        value = converter.StringToDouble(text.data(), length, &processed);
    }
    // Text that is no number gives NaN, and one too large gives infinity: "1e39" is refused as a
    // float but accepted as a double. One too small becomes zero and passes.
    if (processed != length || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string FloatToText(float value) { return ShortestText(value, true); }

std::string DoubleToText(double value) { return ShortestText(value, false); }

std::optional<float> TextToFloat(std::string_view text) { return ParseDecimal<float>(text); }

std::optional<double> TextToDouble(std::string_view text) { return ParseDecimal<double>(text); }
