#pragma once
// A picture, or a rectangle of its colour when the sprite is unknown, filled to fill_amount.

#include <string>

#include <glm/vec4.hpp>

#include "engine/registry.h"

namespace rb {

class Image : public Component {
public:
    float fill_amount = 1.0f;  // [0, 1]
    std::string sprite;
    glm::vec4 color{1.0f};

    // "sprites/NAME.png" of the scenes folder, which the window draws.
    static std::string sprite_file(const std::string& name) { return "sprites/" + name + ".png"; }
    // When the scene is read: the sprite stays inside the scenes folder and within a texture's
    // limits.
    void check(SceneCheck& report);
    static void describe(Describe<Image>& d);
};

}  // namespace rb
