/*
 * Moves the entity directly through its transform, without forces: each update turns it, walks it
 * along the new facing flattened to the ground plane, then sets its height from a downward ray.
 */
#include "kits/shooter/foot_walker.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/game.h"
#include "engine/physics/physics_world.h"

namespace rb {

void FootWalker::update() {
    const Input& input = game().input();
    const float dt = game().clock().dt();
    Transform& t = transform();
    if (const float turn = input.axis("Mouse X"); turn != 0.0f)
        t.set_rotation(glm::angleAxis(glm::radians(turn * turn_speed * dt), glm::vec3(0, 1, 0)) * t.rotation());
    glm::vec3 forward = t.forward();
    forward.y = 0.0f;
    // Facing straight up or down leaves almost no flat part, and normalizing a zero vector would
    // give NaN.
    if (glm::dot(forward, forward) > 1e-8f) forward = glm::normalize(forward);
    // Facing +z, (0, 0, 1), gives +x, (1, 0, 0), as right.
    const glm::vec3 right(forward.z, 0.0f, -forward.x);
    glm::vec3 p = t.position() + (forward * input.axis("Vertical") + right * input.axis("Horizontal")) * walk_speed * dt;
    // Ground under the feet, looked for from a step above them; without ground it keeps its height.
    if (const auto ground = game().physics().raycast(p + glm::vec3(0, step_height, 0), {0, -1, 0}, 50.0f, &entity()))
        p.y = ground->point.y;
    t.set_position(p);
}

void FootWalker::describe(Describe<FootWalker>& d) {
    d.field<&FootWalker::walk_speed>("walk_speed");
    d.field<&FootWalker::turn_speed>("turn_speed");
}

}  // namespace rb
