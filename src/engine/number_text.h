#pragma once
// Doubles to and from text, as std::to_chars and std::from_chars do them, on every toolchain.
// Recordings and scripts hold axis values in the shortest text that reads back as the same
// double; a build for a C++ library without the floating-point overloads (the web
// toolchain's) must write and read exactly the same text.

#include <charconv>
#include <system_error>

namespace rb {

// std::from_chars(first, last, value): no leading blank or '+', "inf" and "nan" read, on
// overflow result_out_of_range with `value` left as it was.
std::from_chars_result read_double(const char* first, const char* last, double& value);
// std::to_chars(first, last, value): the fewest characters (fixed or scientific, fixed on a
// tie) that read back as `value`.
std::to_chars_result write_shortest(char* first, char* last, double value);

// The same on top of the C library's strtod and printf; the two above use these where the C++
// library lacks its own. Always built, so native tests hold them to the C++ library's.
namespace portable {
std::from_chars_result read_double(const char* first, const char* last, double& value);
std::to_chars_result write_shortest(char* first, char* last, double value);
}  // namespace portable

}  // namespace rb
