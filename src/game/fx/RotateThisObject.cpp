/*
 * Turns its object in place each frame; at speed 90 a frame of 0.02 s adds 1.8 degrees.
 */
#include "game/fx/RotateThisObject.h"

#include "engine/game.h"
#include "engine/transform.h"

namespace rb {

void RotateThisObject::update() {
    Transform& t = transform();
    t.rotate_around(t.position(), glm::vec3(0, 1, 0), speed * game().clock().dt());
}

void RotateThisObject::describe(Describe<RotateThisObject>& d) { d.field<&RotateThisObject::speed>("speed"); }

}  // namespace rb
