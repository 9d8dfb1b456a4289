#pragma once
// A physics flyer steered by the input axes: "Horizontal" rolls and yaws it, "Vertical" pitches
// it, "Jump" pushes it forward. Every physics step, on the rigid body of its entity.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class CharacterMotion : public Component {
public:
    std::int32_t force = 30;  // thrust factor
    std::vector<float> PYR;   // turn factors: about forward, up and right (at least three)
    float speed = 0.0f;       // forward part of locVel

    void physics_step() override;
    static void describe(Describe<CharacterMotion>& d);

private:
    glm::vec3 locVel{0.0f};  // the body's velocity in its own axes
    bool warned_pyr_ = false;
    bool warned_body_ = false;
};

}  // namespace rb
