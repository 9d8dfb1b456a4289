#pragma once
// A sine of our own for the tools that write the game's files: the C library's may differ in
// its last bits from one system to another, and the files must come out byte for byte the same
// everywhere.

#include <cmath>

namespace tools {

inline constexpr double pi = 3.14159265358979323846;

inline double sine(double x) {
    x = std::fmod(x, 2.0 * pi);
    if (x > pi) x -= 2.0 * pi;
    if (x < -pi) x += 2.0 * pi;
    if (x > pi / 2) x = pi - x;
    if (x < -pi / 2) x = -pi - x;
    const double x2 = x * x;
    return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72 * (1 - x2 / 110)))));
}

inline double cosine(double x) { return sine(x + pi / 2); }

}  // namespace tools
