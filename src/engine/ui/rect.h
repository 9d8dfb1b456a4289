#pragma once
// Where a widget is drawn: [x, y, w, h] in pixels of a 1280 x 720 reference screen, origin top
// left, relative to the parent's rect. Headless runs keep it as data.

#include <glm/vec4.hpp>

#include "engine/registry.h"

namespace rb {

class Rect : public Component {
public:
    glm::vec4 rect{0.0f};
    float font_size = 24.0f;

    static void describe(Describe<Rect>& d);
};

}  // namespace rb
