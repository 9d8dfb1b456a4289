/*
 * On waking, draws one of its children as the scene's spawn point and puts the player there. The
 * drawn index stays in Selected, and ReturnSelected turns it into the child on each call, so later
 * callers get the point the player was moved to.
 */
#include "game/menus/PositionManager.h"

#include <string>

#include "engine/game.h"

namespace rb {

Ref<PositionManager> PositionManager::instance;

void PositionManager::wake() {
    instance = this;
    const std::int32_t points = Rng::size_bound(entity().child_count());
    // The draw excludes its upper end, and the upper end is one short: the last point is never chosen.
    Selected = game().rng().range(0, points - 1);
    game().log().info("position type " + std::to_string(Selected));
    const Entity* point = ReturnSelected();
    Entity* moved = player.get();
    // Selected keeps its value even when nothing can be moved.
    if (!point || !moved) {
        game().log().warning(point ? "PositionManager has no player to move"
                                   : "PositionManager on " + entity().name() + " has no spawn points");
        return;
    }
    // The player's rotation stays as it was.
    moved->transform().set_position(point->transform().position());
}

Entity* PositionManager::ReturnSelected() const {
    return Selected >= 0 ? entity().child(static_cast<std::size_t>(Selected)) : nullptr;
}

void PositionManager::describe(Describe<PositionManager>& d) {
    d.field<&PositionManager::Selected>("Selected");
    d.field<&PositionManager::player>("player");
    d.handler<&PositionManager::ReturnSelected>("ReturnSelected");
}

}  // namespace rb
