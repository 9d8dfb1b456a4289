/*
 * Runs an endless timed loop, started once, that creates a copy of the template at each turn.
 */
#include "game/creatures/spawner.h"

#include "engine/game.h"

namespace rb {

void spawner::start() { start_sequence(drop_loop()); }

Sequence spawner::drop_loop() {
    for (;;) {
        // A negative `spawnTime` counts as zero.
        co_await wait(spawnTime > 0.0f ? spawnTime : 0.0f);
        drop();
        // With a `spawnTime` of zero this still holds the loop to one drop per frame.
        co_await next_frame();
    }
}

void spawner::drop() {
    if (!ObjectToSpawn) {
        if (!warned_) {
            warned_ = true;
            game().log().warning("spawner on " + entity().name() + " has no ObjectToSpawn; nothing is dropped");
        }
        // The loop keeps running, so a template set later is dropped from the next turn on.
        return;
    }
    // Both upper ends are excluded: x runs -250...79 and z -80...319.
    const auto x = static_cast<float>(game().rng().range(-250, 80));
    const auto z = static_cast<float>(game().rng().range(-80, 320));
    game().scenes().instantiate(ObjectToSpawn, {x, 200.0f, z}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void spawner::describe(Describe<spawner>& d) {
    d.field<&spawner::ObjectToSpawn>("ObjectToSpawn");
    d.field<&spawner::spawnTime>("spawnTime");
}

}  // namespace rb
