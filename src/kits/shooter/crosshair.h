#pragma once
// The crosshair display, on a UI entity with an Image: draws the player's crosshair value and
// hides itself while the player zooms when hide_on_zoom is on.

#include <string>

#include "engine/registry.h"

namespace rb {

class FPPlayer;
class Image;

class Crosshair : public Component {
public:
    std::string image;         // the sprite drawn; the player's crosshair value
    bool hide_on_zoom = true;

    // When it first wakes: its Image and the scene's first-person player.
    void wake() override;
    // Every frame: the image follows whichever side changed, the player's value or its own; then
    // it shows or hides.
    void late_update() override;

    // When the scene is read: the sprite it draws stays inside the scenes folder (see Image).
    void check(SceneCheck& report);
    static void describe(Describe<Crosshair>& d);

private:
    Ref<Image> image_;
    Ref<FPPlayer> player_;
    std::string shown_;  // what both sides held after the last frame
};

}  // namespace rb
