#include "engine/rng.h"

namespace rb {

// PCG-XSH-RR 32: small, fast, and the same sequence on every platform.
void Rng::reseed(std::uint64_t seed) {
    state_ = 0;
    increment_ = (seed << 1u) | 1u;
    next_u32();
    state_ += seed;
    next_u32();
}

std::uint32_t Rng::next_u32() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

std::int32_t Rng::range(std::int32_t lo, std::int32_t hi) {
    if (hi <= lo) return lo;
    // The width fits in 32 unsigned bits even for the whole int32 range; draw without modulo bias.
    const std::uint32_t width = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo);
    const std::uint32_t limit = -width % width;  // 2^32 mod width
    std::uint32_t draw;
    do draw = next_u32();
    while (draw < limit);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(lo) + draw % width);
}

float Rng::range(float lo, float hi) {
    if (!(hi > lo)) return lo;
    const double unit = static_cast<double>(next_u32() >> 8) / static_cast<double>(1u << 24);  // [0, 1)
    // In double: hi - lo overflows a float when the range is wider than FLT_MAX.
    const double value = lo + (static_cast<double>(hi) - lo) * unit;
    return value > hi ? hi : static_cast<float>(value);
}

}  // namespace rb
