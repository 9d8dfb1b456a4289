#pragma once
// The pointers over the window for one frame, in window pixels: where each is now, and every
// press and release since the last frame in the order they happened, so a tap shorter than a
// frame, or a finger that lifts and is forgotten in the same frame, still presses what it
// touched. Platform-neutral: the desktop and the web build fill it from SDL's mouse and finger
// events alike.

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/vec2.hpp>

namespace rb {

struct Pointers {
    // Pointer ids: fingers keep the platform's; the mouse and a script's pointer have their own.
    static constexpr std::int64_t mouse = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t scripted = mouse + 1;

    struct Change {
        std::int64_t id;
        glm::vec2 at;
        bool down;  // false: released at `at`
    };

    glm::vec2 primary{-1.0f};  // the mouse, or the first finger down while the mouse is up
    bool primary_down = false;
    // Every point held now (the mouse while down, each finger), and where a pointer went down
    // since the last frame and is already up again: a tap holds what it touched for one frame.
    std::vector<glm::vec2> held;
    std::vector<Change> changes;  // since the last frame, oldest first

    void scale(const glm::vec2& k) {
        primary *= k;
        for (glm::vec2& p : held) p *= k;
        for (Change& c : changes) c.at *= k;
    }
};

}  // namespace rb
