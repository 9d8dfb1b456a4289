#include "app/state_digest.h"

#include <cstring>
#include <functional>

#include "engine/game.h"
#include "engine/registry.h"

namespace rb {

namespace {

// Word-wise mixing: a digest is taken every second of game time and walks the whole scene, so
// it must cost little per entity. The walk's order and the child and component counts fix the
// structure; names and types are left out, they do not change during a run.
constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15ull;

class Mix {
public:
    void add(std::uint64_t word) {
        value_ = (value_ ^ word) * multiplier;
        value_ ^= value_ >> 32;
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0x84222325cbf29ce4ull;
};

std::uint64_t word_of(float a, float b) {
    const float pair[2] = {a, b};
    std::uint64_t word = 0;
    std::memcpy(&word, pair, sizeof word);
    return word;
}

struct Walk {
    Mix transforms;
    Mix active;
    Mix enabled;

    void entity(const Entity& e) {
        const Transform& t = e.transform();
        const glm::vec3& p = t.local_position();
        const glm::quat& r = t.local_rotation();
        const glm::vec3& s = t.local_scale();
        // The pose's five words multiplied apart (independent of each other), then folded in
        // once: one dependent step per entity.
        transforms.add((word_of(p.x, p.y) * 0xff51afd7ed558ccdull) ^ (word_of(p.z, r.x) * 0xc4ceb9fe1a85ec53ull) ^
                       (word_of(r.y, r.z) * 0x94d049bb133111ebull) ^ (word_of(r.w, s.x) * 0xbf58476d1ce4e5b9ull) ^
                       (word_of(s.y, s.z) * multiplier));
        const std::size_t children = e.child_count();
        active.add((children << 1) | static_cast<std::uint64_t>(e.active_self()));
        // The enabled flags as bits, 63 to a word, after the number of components.
        const auto& components = e.components();
        std::uint64_t bits = components.size();
        int used = 0;
        for (const auto& c : components) {
            bits = (bits << 1) | static_cast<std::uint64_t>(c->enabled());
            if (++used == 63) {
                enabled.add(bits);
                bits = 1;
                used = 0;
            }
        }
        enabled.add(bits);
        for (const auto& child : e.children()) entity(*child);
    }
};

}  // namespace

StateDigest StateDigest::of(Game& game) {
    Walk walk;
    for (const auto& root : game.scenes().roots()) walk.entity(*root);
    StateDigest digest;
    digest.parts[0] = walk.transforms.value();
    digest.parts[1] = walk.active.value();
    digest.parts[2] = walk.enabled.value();
    // The cache has no fixed order: the entries' hashes are summed, which any order gives alike.
    std::uint64_t stored = game.prefs().values().size();
    for (const auto& [key, value] : game.prefs().values()) {
        Mix entry;
        entry.add(std::hash<std::string_view>{}(key));
        entry.add(static_cast<std::uint32_t>(value));
        stored += entry.value();
    }
    digest.parts[3] = stored;
    Mix clock;
    const double times[2] = {game.clock().time(), game.clock().unscaled_time()};
    for (const double t : times) {
        std::uint64_t word = 0;
        std::memcpy(&word, &t, sizeof word);
        clock.add(word);
    }
    const float scale = game.clock().time_scale();
    std::uint32_t scale_bits = 0;
    std::memcpy(&scale_bits, &scale, sizeof scale_bits);
    clock.add(scale_bits);
    clock.add(game.scenes().frame_number());
    digest.parts[4] = clock.value();
    Mix random;
    random.add(game.rng().state());
    random.add(game.rng().increment());
    digest.parts[5] = random.value();
    return digest;
}

}  // namespace rb
