// Numbers as text: the layout std::to_chars gives on this toolchain is the reference, since
// records and logs written before must keep reading the same.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/text.h"

namespace {

// Without a format argument std::to_chars writes the shortest text that reads back as the same
// value, in fixed or exponent form, whichever is shorter. Even 1.7976931348623157e+308 needs only
// 23 characters, far below the 128 here. No terminating null is written, so result.ptr marks the
// end.
template <class T> std::string Reference(T value) {
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TEST(NumberText, TrickyFloatsPrintAsStdToChars) {
    // 16777217 is 2^24 + 1, which no float can hold, so it becomes 16777216. 1e-45f is the
    // smallest subnormal, and the values around 1e-5 and 1e8 probe where the form may change.
    const float cases[] = {0.0f, -0.0f, 1.0f, 3.0f, 0.15f, 1.0001f, -2.5f, 0.1f, 1e-5f, 1.5e-7f, 123456.0f,
                           1e7f, 1e8f, 1e10f, 1073741824.0f, 16777216.0f, 16777217.0f, 3.4028235e38f, 1e-45f,
                           1.17549435e-38f, 100.0f, 1000000.0f, 0.001f, 0.0001f, 0.00001f, 1234567.0f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float f : cases) EXPECT_EQ(FloatToText(f), Reference(f)) << "float bits " << std::bit_cast<uint32_t>(f);
}

TEST(NumberText, TrickyDoublesPrintAsStdToChars) {
    // 9007199254740993 is 2^53 + 1 and rounds to the even neighbour ending in 992. 5e-324 is the
    // smallest subnormal, and the two values after it are the smallest normal and the largest
    // finite double.
    const double cases[] = {0.0, -0.0, 0.1, 0.3, 1.0 / 3.0, 2.0 / 3.0, 1e15, 1e16, 1e21, 1e22, 1e23, 123456789012345680000.0,
                            1152921504606846976.0, 9007199254740993.0, 5e-324, 2.2250738585072014e-308,
                            1.7976931348623157e308, 4.35, 0.000123, 1e-7, 12345.678, -1e100};
    for (double d : cases) EXPECT_EQ(DoubleToText(d), Reference(d)) << "double bits " << std::bit_cast<uint64_t>(d);
}

// Random bit patterns reach every exponent and every tie in the last digit; values of the sizes a
// game meets (1e-9 to 1e23) reach the switch between fixed and exponent form and the long integers.
TEST(NumberText, RandomValuesPrintAsStdToCharsAndReadBack) {
    // The fixed seed repeats the same engine output on every run, so a failure can be reproduced.
    std::mt19937_64 random(20240613);
    std::uniform_int_distribution<int> gameExponent(-30, 76);
    for (int i = 0; i < 400000; ++i) {
        const bool anyBits = i % 2 == 0;
        // Shifting by 40 leaves 24 bits, as many as a float holds exactly, and dividing by 2^24
        // gives a fraction below 1. For example 2^23 gives 0.5, which an exponent of 3 turns into
        // 4.
        const float f = anyBits ? std::bit_cast<float>(static_cast<uint32_t>(random()))
                                : std::ldexp(static_cast<float>(random() >> 40) / 16777216.0f, gameExponent(random));
        // The same with 53 bits for a double, divided by 2^53.
        const double d = anyBits ? std::bit_cast<double>(random())
                                 : std::ldexp(static_cast<double>(random() >> 11) / 9007199254740992.0, gameExponent(random));
        // Random bits also form infinities and NaNs, which the readers refuse, so these cannot
        // make the round trip.
        if (std::isfinite(f)) {
            const std::string text = FloatToText(f);
            ASSERT_EQ(text, Reference(f)) << "float bits " << std::bit_cast<uint32_t>(f);
            // Bits are compared because == would accept 0 in place of -0.
            ASSERT_EQ(std::bit_cast<uint32_t>(TextToFloat(text).value()), std::bit_cast<uint32_t>(f)) << text;
        }
        if (std::isfinite(d)) {
            const std::string text = DoubleToText(d);
            ASSERT_EQ(text, Reference(d)) << "double bits " << std::bit_cast<uint64_t>(d);
            ASSERT_EQ(std::bit_cast<uint64_t>(TextToDouble(text).value()), std::bit_cast<uint64_t>(d)) << text;
        }
    }
}

TEST(NumberText, NaNPrintsItsSign) {
    EXPECT_EQ(FloatToText(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(DoubleToText(-std::numeric_limits<double>::quiet_NaN()), "-nan");
}

TEST(NumberText, ReadsOnlyAWholeFiniteDecimalNumber) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // std::nullopt marks text that must be refused. Digits may be left out on one side of the
    // point but not on both, and 1e400 is refused because it overflows a double.
    const Case cases[] = {
        {"0.5", 0.5},   {"-0.5", -0.5}, {"2.", 2.0},       {".25", 0.25},     {"1e-3", 0.001}, {"1E3", 1000.0},
        {"7", 7.0},     {"-0", -0.0},   {"1e+2", 100.0},   {"", std::nullopt}, {"+1", std::nullopt},
        {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.5x", std::nullopt}, {"0x10", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt},
        {"1e", std::nullopt}, {"1e400", std::nullopt}, {"--1", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToDouble(c.text), c.value) << '"' << c.text << '"';
        const std::optional<float> asFloat = c.value ? std::optional<float>(static_cast<float>(*c.value)) : std::nullopt;
        EXPECT_EQ(TextToFloat(c.text), asFloat) << '"' << c.text << '"';
    }
    // The largest float is about 3.4e38, so the reader has to check the range of its own type.
    EXPECT_EQ(TextToFloat("1e39"), std::nullopt) << "beyond the float range although a double holds it";
}

}  // namespace
