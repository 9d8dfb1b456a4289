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

    static void describe(Describe<Label>& d);
};

}  // namespace rb
