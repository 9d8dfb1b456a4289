#pragma once
// Seeded random numbers. All randomness of a run comes from here, so a seed replays a run.

#include <cstdint>

namespace rb {

class Rng {
public:
    explicit Rng(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);

    // Uniform in [lo, hi): the upper end is never drawn. hi <= lo gives lo.
    std::int32_t range(std::int32_t lo, std::int32_t hi);
    // Uniform in [lo, hi]; hi <= lo gives lo.
    float range(float lo, float hi);

    std::uint32_t next_u32();

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 0;
};

}  // namespace rb
