#include "app/state_digest.h"

#include "engine/game.h"
#include "engine/registry.h"

namespace rb {

namespace {

struct Walk {
    Hash64 transforms;
    Hash64 active;
    Hash64 enabled;

    void entity(const Entity& e) {
        // Every part holds the names, so entities that swap places change every part.
        transforms.add(e.name());
        const Transform& t = e.transform();
        transforms.add_number(t.local_position());
        transforms.add_number(t.local_rotation());
        transforms.add_number(t.local_scale());
        active.add(e.name());
        active.add_number(e.active_self());
        enabled.add(e.name());
        for (const auto& c : e.components()) {
            enabled.add(c->type() ? std::string_view(c->type()->name) : std::string_view("?"));
            enabled.add_number(c->enabled());
        }
        enabled.add_number(e.child_count());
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
        Hash64 entry;
        entry.add(key);
        entry.add_number(value);
        stored += entry.value();
    }
    digest.parts[3] = stored;
    Hash64 clock;
    clock.add_number(game.clock().time());
    clock.add_number(game.clock().unscaled_time());
    clock.add_number(game.clock().time_scale());
    clock.add_number(game.scenes().frame_number());
    digest.parts[4] = clock.value();
    Hash64 random;
    random.add_number(game.rng().state());
    random.add_number(game.rng().increment());
    digest.parts[5] = random.value();
    return digest;
}

}  // namespace rb
