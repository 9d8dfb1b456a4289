#include "game/play/LookAtTargetController.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/game.h"
#include "engine/ui/mini_map.h"

namespace rb {

Ref<LookAtTargetController> LookAtTargetController::instance;
Ref<Entity> LookAtTargetController::Target;

void LookAtTargetController::late_update() {
    if (MiniMap* m = map.get()) m->target = Target;
    const Entity* goal = Target.get();
    if (!goal) return;
    Transform& self = transform();
    const glm::vec3 direction = goal->transform().position() - self.position();
    // A target standing on the pointer gives no direction to face: the pointer keeps its rotation.
    if (glm::dot(direction, direction) < 1e-12f) return;
    const glm::quat facing = Transform::look_rotation(direction, glm::vec3(0.0f, 1.0f, 0.0f));
    if (!smooth) {
        self.set_rotation(facing);
        return;
    }
    const float factor = std::min(game().clock().dt() * damping, 1.0f);
    // glm's slerp takes the shorter arc, so the pointer never turns the long way round.
    self.set_rotation(glm::slerp(self.rotation(), facing, factor));
}

void LookAtTargetController::describe(Describe<LookAtTargetController>& d) {
    d.field<&LookAtTargetController::target>("target");
    d.field<&LookAtTargetController::smooth>("smooth");
    d.field<&LookAtTargetController::damping>("damping");
    d.field<&LookAtTargetController::map>("map");
    d.static_field<&LookAtTargetController::Target>("Target");
}

}  // namespace rb
