#pragma once
// A hash of what a run's state is, in parts, so two runs that should be the same can be
// compared and a difference named: transforms, active flags, enabled components, stored
// values, the clock and the random state. Taken between frames.

#include <array>
#include <cstdint>
#include <string_view>

namespace rb {

class Game;

struct StateDigest {
    static constexpr std::size_t part_count = 6;
    static constexpr std::array<std::string_view, part_count> part_names = {
        "transforms", "active flags", "enabled components", "stored values", "the clock", "the random state"};

    std::array<std::uint64_t, part_count> parts{};

    // The last walk over one game's scene and its stored values. The walk gives the first
    // three parts; a digest taken while no pose, entity or flag changed anywhere since (the
    // shape and poses scopes of SceneChanges) takes them from here rather than walking again,
    // and the stored values' part while no value was written (Prefs::writes).
    class Memo {
    private:
        friend struct StateDigest;
        const Game* game = nullptr;
        std::uint64_t scene_changes = 0;
        std::array<std::uint64_t, 3> walked{};
        std::uint64_t writes = 0;
        std::uint64_t stored = 0;
    };

    static StateDigest of(Game& game);
    static StateDigest of(Game& game, Memo& memo);
    friend bool operator==(const StateDigest&, const StateDigest&) = default;
};

// 64-bit FNV-1a, for digests and for the content hashes of scene and settings files.
class Hash64 {
public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 1099511628211ull;
    }
    void add(std::string_view text) {
        add_number(text.size());
        add(text.data(), text.size());
    }
    template <class T>
    void add_number(T number) {
        add(&number, sizeof number);
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 14695981039346656037ull;
};

}  // namespace rb
