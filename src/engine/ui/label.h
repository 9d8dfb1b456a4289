#pragma once
// A text on the screen.

#include <string>

#include <glm/vec4.hpp>

#include "engine/registry.h"

namespace rb {

class Label : public Component {
public:
    std::string text;
    glm::vec4 color{1.0f};
    float align = 0.5f;  // [0 left, 0.5 centred, 1 right] where each line sits across the rect

    static void describe(Describe<Label>& d);
};

}  // namespace rb
