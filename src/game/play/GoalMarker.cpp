/*
 * Claims the shared pointer target every frame, so among several active markers the last updated
 * wins.
 */
#include "game/play/GoalMarker.h"

#include "engine/entity.h"
#include "game/play/LookAtTargetController.h"

namespace rb {

void GoalMarker::update() {
    if (LookAtTargetController::Target.get() != &entity()) LookAtTargetController::Target = &entity();
}

void GoalMarker::describe(Describe<GoalMarker>&) {}

}  // namespace rb
