#include "game/play/AnimalController.h"

#include "engine/anim/animator.h"
#include "engine/game.h"
#include "game/play/BusGate.h"

namespace rb {

namespace {

constexpr float step_per_frame = 0.05f;  // [m] per frame, whatever the frame time

}  // namespace

void AnimalController::start() {
    Animator* animator = entity().get_component<Animator>();
    animator_ = animator;
    // Looked up once: the walk is set again in every frame of the walk.
    walk_ = animator ? animator->parameter_index("walk") : -1;
}

void AnimalController::update() {
    const BusGate* gate = BusGate::instance.get();
    if (!gate || !gate->isbusparked) return;
    if (Animator* animator = animator_.get(); animator && walk_ >= 0) animator->set_trigger(walk_);
    Transform& self = transform();
    const glm::vec3 door = gate->entity().transform().position();
    const glm::vec3 here = self.position();
    // Toward the door's x and z at the passenger's own height; the last step lands on the point.
    const glm::vec3 goal{door.x, here.y, door.z};
    const glm::vec3 to_goal = goal - here;
    const float distance = glm::length(to_goal);
    self.set_position(distance <= step_per_frame ? goal : here + to_goal * (step_per_frame / distance));
    // Facing the door itself, height difference included; standing on it leaves the rotation.
    const glm::vec3 facing = door - self.position();
    if (glm::dot(facing, facing) > 1e-12f) self.set_rotation(Transform::look_rotation(facing));
}

void AnimalController::describe(Describe<AnimalController>& d) { d.field<&AnimalController::cash>("cash"); }

}  // namespace rb
