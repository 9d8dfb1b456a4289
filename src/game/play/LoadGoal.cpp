#include "game/play/LoadGoal.h"

#include "engine/entity.h"
#include "game/play/CollissionController.h"
#include "game/play/LookAtTargetController.h"

namespace rb {

void LoadGoal::update() {
    const CollissionController* rules = entity().get_component<CollissionController>();
    // Delivered (the rules switch themselves off then): the box is gone and there is no goal left.
    if (!rules || !rules->enabled()) return;
    Entity* goal = rules->islefted ? box.get() : &entity();
    if (goal && LookAtTargetController::Target.get() != goal) LookAtTargetController::Target = goal;
}

void LoadGoal::describe(Describe<LoadGoal>& d) { d.field<&LoadGoal::box>("box"); }

}  // namespace rb
