/*
 * Moves its object round the target a little each frame, scaled by frame time so the pace does not
 * depend on frame rate.
 */
#include "game/fx/LookatRotate.h"

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/log.h"

namespace rb {

void LookatRotate::update() {
    const Entity* centre = target.get();
    if (!centre) {
        if (!warned_) {
            warned_ = true;
            game().log().warning("LookatRotate on " + entity().name() + " has no target; it stays where it is");
        }
        return;
    }
    const glm::vec3 there = centre->transform().position();
    transform().look_at(there);
    // The orbit turns the object along with its position, so it still faces the target afterwards;
    // 0.02 s gives -0.4 degrees.
    transform().rotate_around(there, glm::vec3(0, 1, 0), circle_rate * game().clock().dt());
}

void LookatRotate::describe(Describe<LookatRotate>& d) { d.field<&LookatRotate::target>("target"); }

}  // namespace rb
