#pragma once
// Seeded random numbers. All randomness of a run comes from here, so a seed replays a run.

#include <cstddef>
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

    // The whole generator state, for state hashes that compare two runs.
    std::uint64_t state() const { return state_; }
    std::uint64_t increment() const { return increment_; }

    // A list's size as an end for range(): sizes past the int32 range are capped.
    static std::int32_t size_bound(std::size_t size) {
        return size > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(size);
    }

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 0;
};

}  // namespace rb
