#include "app/state_digest.h"

#include <cstring>
#include <functional>

#include "engine/game.h"
#include "engine/scene_changes.h"
#include "engine/prefs.h"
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

// Two words mixed by one full 64 x 64 -> 128-bit multiply, its halves folded: every input bit
// reaches every output bit, for one multiply where two would otherwise be needed.
__extension__ using Wide = unsigned __int128;
std::uint64_t folded_product(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a ^ 0xa0761d6478bd642full) * (b ^ 0xe7037ed1a0b428dbull);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Up to this many components, an entity's count and enabled flags fit one word side by side.
constexpr std::size_t flags_in_one_word = 58;

struct Walk {
    Mix transforms;
    Mix active;
    Mix enabled;

    void entity(const Entity& e) {
        const Transform& t = e.transform();
        const glm::vec3& p = t.local_position();
        const glm::quat& r = t.local_rotation();
        const glm::vec3& s = t.local_scale();
        // The pose's five words mixed apart (independent of each other), then folded in once:
        // one dependent step per entity.
        transforms.add(folded_product(word_of(p.x, p.y), word_of(p.z, r.x)) ^
                       folded_product(word_of(r.y, r.z), word_of(r.w, s.x)) ^ (word_of(s.y, s.z) * multiplier));
        const std::size_t children = e.child_count();
        active.add((children << 1) | static_cast<std::uint64_t>(e.active_self()));
        // The number of components above their enabled flags, which the entity keeps as bits;
        // past what one word holds, read from the components, 63 to a word.
        const auto& components = e.components();
        const std::size_t count = components.size();
        if (count < flags_in_one_word) {
            enabled.add((static_cast<std::uint64_t>(count) << flags_in_one_word) | e.enabled_bits());
        } else {
            std::uint64_t bits = count;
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
        }
        for (const auto& child : e.children()) entity(*child);
    }
};

}  // namespace

StateDigest StateDigest::of(Game& game) {
    Memo fresh;
    return of(game, fresh);
}

StateDigest StateDigest::of(Game& game, Memo& memo) {
    const bool same_game = memo.game == &game;
    memo.game = &game;
    const std::uint64_t scene_changes = SceneChanges::stamp(ChangeScope::shape, ChangeScope::poses);
    if (!same_game || memo.scene_changes != scene_changes) {
        Walk walk;
        for (const auto& root : game.scenes().roots()) walk.entity(*root);
        memo.scene_changes = scene_changes;
        memo.walked = {walk.transforms.value(), walk.active.value(), walk.enabled.value()};
    }
    if (!same_game || memo.writes != Prefs::writes()) {
        // The cache has no fixed order: the entries' hashes are summed, which any order gives alike.
        std::uint64_t stored = game.prefs().values().size();
        for (const auto& [key, value] : game.prefs().values()) {
            Mix entry;
            entry.add(std::hash<std::string_view>{}(key));
            entry.add(static_cast<std::uint32_t>(value));
            stored += entry.value();
        }
        memo.writes = Prefs::writes();
        memo.stored = stored;
    }
    StateDigest digest;
    digest.parts[0] = memo.walked[0];
    digest.parts[1] = memo.walked[1];
    digest.parts[2] = memo.walked[2];
    digest.parts[3] = memo.stored;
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
