#pragma once
// Guards for stored values and frame arithmetic of the play scene's HUD: a tampered or old save
// can hold any int32, so sums and float-to-int conversions are checked here.

#include <cmath>
#include <cstdint>
#include <limits>

namespace rb {

// A time in whole seconds, truncated toward zero; held to the int32 range (NaN reads 0) so a
// scene or script value of any size converts without undefined behaviour.
inline std::int32_t whole_seconds(float seconds) {
    if (std::isnan(seconds)) return 0;
    // 2^31 is exact as a float; every float below it truncates into range.
    constexpr float limit = 2147483648.0f;
    if (seconds >= limit) return std::numeric_limits<std::int32_t>::max();
    if (seconds <= -limit) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(seconds);
}

// total + amount held to the int32 range; false when it had to be held.
inline bool add_saturating(std::int32_t& total, std::int32_t amount) {
    const std::int64_t sum = static_cast<std::int64_t>(total) + amount;
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    total = static_cast<std::int32_t>(sum < lowest ? lowest : sum > highest ? highest : sum);
    return sum >= lowest && sum <= highest;
}

}  // namespace rb
