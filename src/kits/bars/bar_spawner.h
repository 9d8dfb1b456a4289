#pragma once
// Gives its entity a floating bar: when it wakes it places one copy of `bar` as a child at
// `offset`, named as the template's root. Code reads that copy's ProgressBar through bar().
// Every frame, last, the copy takes the rotation of the camera that draws the frame, so the bar
// lies in the picture's plane whichever way its creature turns.

#include <glm/vec3.hpp>

#include "engine/registry.h"
#include "kits/bars/progress_bar.h"

namespace rb {

class BarSpawner : public Component {
public:
    TemplateRef bar;                  // holds a ProgressBar on its root or below
    glm::vec3 offset{0.0f, 2.2f, 0.0f};  // local to the spawner's entity

    // When the entity first wakes: places the bar instance.
    void wake() override;
    // After the cameras have moved (they follow their targets in late_update too, and came into
    // the scene first): turns the instance to face the active camera. No camera: it stays.
    void late_update() override;

    // The instance's bar; null without a template, once the instance is gone, or when the
    // template holds no ProgressBar.
    ProgressBar* bar_of_instance() const { return bar_.get(); }
    Entity* instance() const { return instance_.get(); }

    static void describe(Describe<BarSpawner>& d);

private:
    Ref<Entity> instance_;
    Ref<ProgressBar> bar_;
};

}  // namespace rb
