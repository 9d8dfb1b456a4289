/*
 * Turns its entity toward the target's position every frame; without a target the rotation is left
 * alone.
 */
#include "game/play/ImageScript.h"

#include "engine/game.h"

namespace rb {

void ImageScript::update() {
    if (const Entity* goal = target.get()) transform().look_at(goal->transform().position());
}

void ImageScript::describe(Describe<ImageScript>& d) { d.field<&ImageScript::target>("target"); }

}  // namespace rb
