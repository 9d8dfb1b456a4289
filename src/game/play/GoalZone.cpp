/*
 * Measures the player's ground distance every frame and, on arrival, hands over to the next place
 * before reporting the mission.
 */
#include "game/play/GoalZone.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/entity.h"
#include "engine/game.h"
#include "game/play/LoopMissionController.h"
#include "game/play/UIManager.h"

namespace rb {

void GoalZone::update() {
    const Entity* player = game().scenes().find_by_tag("Player");
    if (!player) return;
    glm::vec3 apart = player->transform().position() - transform().position();
    apart.y = 0.0f;
    // Squared lengths spare a root: with radius 3, an offset of 2 along x and z gives 8 against 9
    // and counts as reached.
    if (glm::dot(apart, apart) > radius * radius) return;
    // Down first: the count may end the level, and the place is not reached twice.
    entity().set_active(false);
    if (Entity* following = next.get()) following->set_active(true);
    if (LoopMissionController* counter = LoopMissionController::Instance.get()) counter->OnSurvivalComplete();
    else if (UIManager* hud = UIManager::instance.get()) hud->OnLevelComplete();
}

void GoalZone::check(SceneCheck& report) const {
    // The finite test is needed because NaN compares false with 0 and would pass the second test.
    if (!std::isfinite(radius) || radius <= 0.0f) report.error("/radius", "radius is above 0");
}

void GoalZone::describe(Describe<GoalZone>& d) {
    d.field<&GoalZone::radius>("radius");
    d.field<&GoalZone::next>("next");
}

}  // namespace rb
