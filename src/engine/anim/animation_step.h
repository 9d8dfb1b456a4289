#pragma once
// The frame's animation step: every animator switched on in the scene, in the order they were
// switched on. The frame loop calls step() after update and the navigation step.

#include <vector>

#include "engine/ref.h"

namespace rb {

class Animator;

class AnimationStep {
public:
    void add(Animator& animator);
    void remove(Animator& animator);
    // Advances every listed animator by `dt` seconds of game time. Animators switched on by an
    // event wait for the next frame; ones switched off or removed are skipped.
    void step(float dt);

private:
    std::vector<Ref<Animator>> animators_;
    bool stepping_ = false;
};

}  // namespace rb
