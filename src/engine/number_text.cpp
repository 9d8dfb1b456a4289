#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace rb {

namespace portable {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with_word(const char* at, const char* last, std::string_view word) {
    if (last - at < static_cast<std::ptrdiff_t>(word.size())) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((at[i] | 0x20) != word[i]) return false;
    return true;
}

// The length of the longest prefix of [first, last) that from_chars' general format takes as
// a number: [-] digits [. digits] [e [+-] digits], "inf", "infinity" or "nan[(chars)]"; 0 if none.
std::size_t number_length(const char* first, const char* last) {
    const char* at = first;
    if (at < last && *at == '-') ++at;
    if (starts_with_word(at, last, "infinity")) return static_cast<std::size_t>(at + 8 - first);
    if (starts_with_word(at, last, "inf")) return static_cast<std::size_t>(at + 3 - first);
    if (starts_with_word(at, last, "nan")) {
        at += 3;
        if (at < last && *at == '(') {
            const char* close = at + 1;
            while (close < last && (is_digit(*close) || *close == '_' || ((*close | 0x20) >= 'a' && (*close | 0x20) <= 'z')))
                ++close;
            if (close < last && *close == ')') at = close + 1;
        }
        return static_cast<std::size_t>(at - first);
    }
    const char* digits = at;
    while (at < last && is_digit(*at)) ++at;
    bool any = at > digits;
    if (at < last && *at == '.') {
        const char* fraction = ++at;
        while (at < last && is_digit(*at)) ++at;
        any = any || at > fraction;
    }
    if (!any) return 0;
    if (at < last && (*at | 0x20) == 'e') {
        const char* exponent = at + 1;
        if (exponent < last && (*exponent == '+' || *exponent == '-')) ++exponent;
        const char* exponent_digits = exponent;
        while (exponent < last && is_digit(*exponent)) ++exponent;
        if (exponent > exponent_digits) at = exponent;
    }
    return static_cast<std::size_t>(at - first);
}

// Whether `text` (the C library's) reads back as exactly `value`.
bool reads_back(const char* text, double value) {
    const double back = std::strtod(text, nullptr);
    return std::memcmp(&back, &value, sizeof value) == 0;
}

}  // namespace

std::from_chars_result read_double(const char* first, const char* last, double& value) {
    const std::size_t length = number_length(first, last);
    if (length == 0) return {first, std::errc::invalid_argument};
    // strtod needs a terminated copy; numbers in scripts are short.
    char small[64];
    std::string large;
    const char* text = small;
    if (length < sizeof small) {
        std::memcpy(small, first, length);
        small[length] = '\0';
    } else {
        large.assign(first, length);
        text = large.c_str();
    }
    errno = 0;
    const double read = std::strtod(text, nullptr);
    // Out of range: beyond the largest double, or so small it reads as zero; a subnormal result
    // (for which the C library may also say ERANGE) is a value like any other.
    if (errno == ERANGE && (std::isinf(read) || read == 0.0)) return {first + length, std::errc::result_out_of_range};
    value = read;
    return {first + length, std::errc()};
}

std::to_chars_result write_shortest(char* first, char* last, double value) {
    std::string out;
    if (std::signbit(value)) out += '-';
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += "inf";
    } else if (value == 0.0) {
        out += '0';
    } else {
        // The fewest significant digits that read back: printf's rounding gives the nearest
        // such digits; where it does not read back, a neighbour one unit away in the last
        // digit may (next to a power of two the gap below is half the gap above).
        char text[40];
        std::string digits;
        int exponent = 0;
        const double magnitude = std::fabs(value);
        for (int precision = 1; precision <= 17 && digits.empty(); ++precision) {
            std::snprintf(text, sizeof text, "%.*e", precision - 1, magnitude);
            if (!reads_back(text, magnitude)) {
                // The digits as one integer, one unit up and down, tried in the same form.
                const char* e = std::strchr(text, 'e');
                const int power = std::atoi(e + 1);
                std::uint64_t mantissa = 0;
                for (const char* c = text; c < e; ++c)
                    if (is_digit(*c)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*c - '0');
                for (const std::uint64_t candidate : {mantissa - 1, mantissa + 1}) {
                    char tried[48];
                    std::snprintf(tried, sizeof tried, "%llue%d", static_cast<unsigned long long>(candidate), power - (precision - 1));
                    const std::string candidate_digits = std::to_string(candidate);
                    if (candidate_digits.size() == static_cast<std::size_t>(precision) && reads_back(tried, magnitude)) {
                        std::snprintf(text, sizeof text, "%c.%se%+03d", candidate_digits[0], candidate_digits.c_str() + 1, power);
                        break;
                    }
                }
                if (!reads_back(text, magnitude)) continue;
            }
            const char* e = std::strchr(text, 'e');
            exponent = std::atoi(e + 1);
            for (const char* c = text; c < e; ++c)
                if (is_digit(*c)) digits += *c;
        }
        const int n = static_cast<int>(digits.size());
        std::string scientific(1, digits[0]);
        if (n > 1) scientific += '.' + digits.substr(1);
        char exponent_text[8];
        std::snprintf(exponent_text, sizeof exponent_text, "e%+03d", exponent);
        scientific += exponent_text;
        std::string fixed;
        if (exponent >= n - 1) {
            // A whole number: of the texts this long that read back, the one nearest the value
            // is its own exact digits.
            char whole[320];
            std::snprintf(whole, sizeof whole, "%.0f", magnitude);
            fixed = whole;
        } else if (exponent >= 0) {
            fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + '.' + digits.substr(static_cast<std::size_t>(exponent + 1));
        } else {
            fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        out += fixed.size() <= scientific.size() ? fixed : scientific;
    }
    if (last - first < static_cast<std::ptrdiff_t>(out.size())) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

}  // namespace portable

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::from_chars_result read_double(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
std::to_chars_result write_shortest(char* first, char* last, double value) { return std::to_chars(first, last, value); }
#else
std::from_chars_result read_double(const char* first, const char* last, double& value) {
    return portable::read_double(first, last, value);
}
std::to_chars_result write_shortest(char* first, char* last, double value) {
    return portable::write_shortest(first, last, value);
}
#endif

}  // namespace rb
