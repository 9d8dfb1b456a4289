// The portable number text (the web build's) against the C++ library's own, on the values
// recordings and scripts hold: axis floats, game times, extremes, and random bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/number_text.h"

namespace rb {
namespace {

// Holds the portable number writer and reader to the answers of std::to_chars and std::from_chars.
// The first two tests push many values through expect_same_text, which formats a value both ways,
// requires equal characters, then parses the library's text with the portable reader and requires
// the same bits back. The other two compare the readers on partial and refused text, and the
// writer in a buffer that is too small.
std::string library_text(double v) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(text, end);
}

std::string portable_text(double v) {
    // The longest shortest form of a double, such as -2.2250738585072014e-308, has 24 characters,
    // so 64 cannot run out.
    char text[64];
    const auto [end, ec] = portable::write_shortest(text, text + sizeof text, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(text, end);
}

void expect_same_text(double v) {
    const std::string expected = library_text(v);
    ASSERT_EQ(portable_text(v), expected) << "bits " << std::bit_cast<std::uint64_t>(v);
    double back = 0;
    const auto [end, ec] = portable::read_double(expected.data(), expected.data() + expected.size(), back);
    ASSERT_EQ(ec, std::errc()) << expected;
    ASSERT_EQ(end, expected.data() + expected.size()) << expected;
    // A NaN's payload is not in its text, so only other values must come back bit for bit.
    // Comparing bits also tells -0.0 from 0.0, which == would not.
    if (!std::isnan(v)) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << expected;
    }
}

TEST(NumberText, SameShortestTextAsTheLibraryOnChosenValues) {
    const double max = std::numeric_limits<double>::max();
    // 9007199254740993 is 2^53 + 1, which no double holds, so that literal is already
    // 9007199254740992 when the test sees it.
    const std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 100.0, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23,
        123456.0, 1234567.0, 123456789012345680000.0, 0.001, 0.0001, 1e-5, 1e-7, 5e-324, 2.2250738585072014e-308,
        max, -max, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::ldexp(1.0, 60), std::ldexp(1.0, -60), std::ldexp(1.0, 1000), 9007199254740993.0, 0.016666666666666666,
        static_cast<double>(1.0f / 60.0f), static_cast<double>(0.7f), static_cast<double>(-0.35f), 1e100, 1.5e-300};
    for (const double v : values) expect_same_text(v);
}

TEST(NumberText, SameShortestTextAsTheLibraryOnRandomDoublesAndFloats) {
    std::mt19937_64 random(23);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        const double v = std::bit_cast<double>(bits);
        // A NaN pattern skips the whole round, the float and stick values included.
        if (std::isnan(v)) continue;
        expect_same_text(v);
        // Axis values are floats written as their exact double.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isnan(f)) expect_same_text(static_cast<double>(f));
        // Values a player's stick and a clock make: few digits, small exponents.
        expect_same_text(static_cast<double>(static_cast<float>(static_cast<double>(bits % 2000001) / 1e6 - 1.0)));
    }
    // Every power of two, where the gap below a value is half the gap above.
    for (int e = -1074; e <= 1023; ++e) expect_same_text(std::ldexp(1.0, e));
}

TEST(NumberText, ReadsWhatTheLibraryReadsAndRefusesWhatItRefuses) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t used;  // characters taken
    };
    // An exponent without digits is not part of the number: "1e+" reads as 1 and takes one
    // character. "0x10" reads as 0 and stops at the x.
    const Case cases[] = {
        {"1.5", true, 3},   {"-2e3x", true, 4}, {"1e", true, 1},    {"1e+", true, 1},     {".5", true, 2},
        {"5.", true, 2},    {"inf", true, 3},   {"-infinity", true, 9}, {"nan", true, 3}, {"nan(1)", true, 6},
        {"+1", false, 0},   {" 1", false, 0},   {".", false, 0},    {"-", false, 0},      {"", false, 0},
        {"e5", false, 0},   {"0x10", true, 1},  {"1e400", false, 5}, {"1e-400", false, 6}, {"1e-310", true, 6}, {"12,5", true, 2},
    };
    for (const Case& c : cases) {
        const char* last = c.text + std::strlen(c.text);
        // Both start from the same 7, so if just one reader wrote its output on a refusal, the bit
        // comparison below would show it.
        double ours = 7, theirs = 7;
        const auto mine = portable::read_double(c.text, last, ours);
        const auto lib = std::from_chars(c.text, last, theirs);
        EXPECT_EQ(mine.ec == std::errc(), c.ok) << c.text;
        EXPECT_EQ(mine.ec, lib.ec) << c.text;
        EXPECT_EQ(mine.ptr - c.text, lib.ptr - c.text) << c.text;
        if (c.ok) {
            EXPECT_EQ(mine.ptr - c.text, static_cast<std::ptrdiff_t>(c.used)) << c.text;
        }
        if (!std::isnan(theirs)) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(theirs)) << c.text;
        }
    }
}

TEST(NumberText, TooSmallABufferIsRefused) {
    // 0.125 needs five characters and is refused; 0.5 needs exactly three, so filling the buffer
    // to its last character must succeed.
    char text[3];
    EXPECT_EQ(portable::write_shortest(text, text + sizeof text, 0.125).ec, std::errc::value_too_large);
    EXPECT_EQ(portable::write_shortest(text, text + sizeof text, 0.5).ec, std::errc());
}

}  // namespace
}  // namespace rb
