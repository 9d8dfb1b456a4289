#pragma once
// The pointers over the window this frame, in window pixels: the mouse (or the first finger,
// which SDL also reports as the mouse) and every finger down, for widgets held by several
// fingers at once.

#include <vector>

#include <glm/vec2.hpp>

namespace rb {

struct Pointers {
    glm::vec2 primary{-1.0f};
    bool primary_down = false;
    std::vector<glm::vec2> held;  // every point pressed now: the mouse while down, each finger
};

}  // namespace rb
