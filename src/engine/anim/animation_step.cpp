#include "engine/anim/animation_step.h"

#include <algorithm>

#include "engine/anim/animator.h"

namespace rb {

void AnimationStep::add(Animator& animator) { animators_.emplace_back(&animator); }

void AnimationStep::remove(Animator& animator) {
    auto it = std::find(animators_.begin(), animators_.end(), Ref<Animator>(&animator));
    if (it == animators_.end()) return;
    // During a step the slot is only cleared: the loop holds indices into the list.
    if (stepping_) *it = nullptr;
    else animators_.erase(it);
}

void AnimationStep::step(float dt) {
    stepping_ = true;
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i].get()) a->step(dt);
    stepping_ = false;
    std::erase_if(animators_, [](const Ref<Animator>& a) { return a == nullptr; });
}

}  // namespace rb
