#pragma once
// Working the on-screen buttons without a pointer. The focus is on one button; the up, down,
// left and right keys move it to the nearest button in that direction, accept presses it as a
// pointer would. Which buttons can take the focus follows from the layout alone, so every
// screen and panel works this way without scene data: a button can when a pointer pressing
// the centre of its rect would press it (nothing drawn later covers it there), so a panel that
// covers the screen keeps the focus on its own buttons. While an on-screen driving control
// (a HoldButton) is uncovered the arrows drive and nothing takes the focus.
//
// Runs between frames (after the frame's end, before the keys are let go), so a press acts as a
// scripted click does. Headless runs lay out the reference screen as the window does.

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/input.h"
#include "engine/ref.h"

namespace rb {

class Button;
class Entity;
class Scenes;

class MenuFocus {
public:
    // After every frame: carries out the menu keys pressed for it.
    void step(Scenes& scenes, const Input& input);
    // The focused button's entity while it can take the focus; null before any menu key was
    // pressed, and while no button of the screen can.
    Entity* focused() const { return shown_ ? focus_.get() : nullptr; }

private:
    struct Node {
        Entity* entity;
        glm::vec4 area;  // reference-screen pixels: x, y, w, h
        Button* button;
        bool image;
        bool hold;
    };
    void lay_out(Entity& entity, float x, float y);
    // The button a pointer at the centre of node `i` would press; null when none.
    Button* pressed_at_centre(std::size_t i) const;
    void gather(Scenes& scenes);
    int candidate_of(const Entity* entity) const;
    int first_candidate() const;
    int toward(int from, float dx, float dy) const;

    std::vector<Node> nodes_;          // reused frame to frame
    std::vector<std::size_t> candidates_;  // node indices of the buttons that can take the focus
    bool driving_ = false;
    Ref<Entity> focus_;
    bool engaged_ = false;  // a menu key was pressed: the focus is shown from then on
    bool shown_ = false;
};

}  // namespace rb
