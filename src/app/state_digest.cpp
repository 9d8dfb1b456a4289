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
class Mix {
public:
    void add(std::uint64_t word) {
        value_ = (value_ ^ word) * 0x9e3779b97f4a7c15ull;
        value_ ^= value_ >> 32;
    }
    template <std::size_t N>
    void add_floats(const float (&values)[N]) {
        for (std::size_t i = 0; i < N; i += 2) {
            std::uint64_t word = 0;
            std::memcpy(&word, &values[i], (i + 1 < N ? 2 : 1) * sizeof(float));
            add(word);
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0x84222325cbf29ce4ull;
};

struct Walk {
    Mix transforms;
    Mix active;
    Mix enabled;

    void entity(const Entity& e) {
        const Transform& t = e.transform();
        const glm::vec3& p = t.local_position();
        const glm::quat& r = t.local_rotation();
        const glm::vec3& s = t.local_scale();
        const float pose[10] = {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z};
        transforms.add_floats(pose);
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
