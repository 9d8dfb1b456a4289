/*
 * Keeps an index into the checkpoint list and, whenever it is set, activates that checkpoint and
 * makes it the shared pointer target. Switching off the checkpoint just passed is left to the
 * caller. An index outside the list is kept and resolves to null, which logs a warning and does
 * not wrap to the start.
 */
#include "game/play/LoopMissions.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/game.h"
#include "game/play/LookAtTargetController.h"

namespace rb {

void LoopMissions::on_enable() {
    const Entity& self = entity();
    CheckPoints.reserve(CheckPoints.size() + self.child_count());
    // With 3 children a second activation leaves 6 entries, so index 3 leads to the first child
    // again.
    for (const auto& child : self.children()) CheckPoints.emplace_back(child.get());
    current = 0;
    show_current();
}

void LoopMissions::currentAdd(std::int32_t value) {
    // Widened so that a stored or scripted value near the int32 limits cannot overflow.
    const std::int64_t next = static_cast<std::int64_t>(current) + value;
    // The clamp guards the integer range, not the route's length: stepping past the last
    // checkpoint is allowed and makes Current() null.
    current = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    show_current();
}

void LoopMissions::restart() {
    current = 0;
    show_current();
}

void LoopMissions::AssignNewTarget() {
    // Moves only the pointer; unlike show_current, it does not activate the checkpoint.
    if (Entity* checkpoint = Current()) LookAtTargetController::Target = checkpoint;
    else game().log().warning("route " + entity().name() + " has no checkpoint " + std::to_string(current) + " to point at");
}

Entity* LoopMissions::Current() const {
    if (current < 0 || static_cast<std::size_t>(current) >= CheckPoints.size()) return nullptr;
    // This can be null for a valid index too, when the entity it refers to is gone.
    return CheckPoints[static_cast<std::size_t>(current)].get();
}

void LoopMissions::show_current() {
    Entity* checkpoint = Current();
    if (!checkpoint) {
        // The scene data ran out (or a checkpoint was removed): the pointer keeps its old target.
        game().log().warning("route " + entity().name() + " has no checkpoint " + std::to_string(current) +
                             " to show (it holds " + std::to_string(CheckPoints.size()) + "); the pointer keeps its target");
        return;
    }
    checkpoint->set_active(true);
    LookAtTargetController::Target = checkpoint;
}

void LoopMissions::describe(Describe<LoopMissions>& d) {
    d.field<&LoopMissions::CheckPoints>("CheckPoints");
    d.field<&LoopMissions::current>("current");
    d.handler<&LoopMissions::currentAdd>("currentAdd");
    d.handler<&LoopMissions::AssignNewTarget>("AssignNewTarget");
}

}  // namespace rb
