#pragma once
// Where the 1280 x 720 reference screen's widgets land in a window of any shape: one uniform
// scale, the largest at which the whole reference screen fits, so nothing is stretched apart in
// x and y; the room left over on a wider (a phone's) or taller window goes between the
// widgets. A widget keeps to the edges of its parent (the screen, for one at the top) it is
// nearest to: one in the left third of its parent stays as far from the parent's left edge,
// one in the right third as far from the right edge, one in the middle stays in the middle (and
// likewise from top to bottom); one spanning its parent's whole width (or height), a backdrop
// or a row of controls, spans the whole of it, so what it holds is placed the same way in turn.
// A top-level widget drawn over an earlier, larger one (a panel behind its buttons and labels)
// moves with that panel instead, so a group stays together.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace rb {

struct UiScale {
    static constexpr float reference_width = 1280.0f;
    static constexpr float reference_height = 720.0f;

    float scale = 1.0f;           // window pixels per reference pixel
    glm::vec2 window{1280, 720};  // [pixels]

    static UiScale for_window(int width, int height);

    // A top-level rect [x, y, w, h] in reference pixels, in window pixels.
    glm::vec4 place(const glm::vec4& rect) const { return place(rect, {reference_width, reference_height}, window); }
    // A rect relative to its parent, whose own rect is `parent_reference` [w, h] in reference
    // pixels and `parent_size` in window pixels; relative to the parent, in window pixels.
    glm::vec4 place(const glm::vec4& rect, const glm::vec2& parent_reference, const glm::vec2& parent_size) const;
    // A top-level rect that moves with a top-level panel behind it: `panel` in reference
    // pixels, `panel_area` where it was placed. On an axis the panel spans (stretched), the rect
    // is placed as on its own.
    glm::vec4 place_with(const glm::vec4& rect, const glm::vec4& panel, const glm::vec4& panel_area) const;
    // A rect at this scale alone (inside a parent that is not stretched).
    glm::vec4 scaled(const glm::vec4& rect) const { return rect * scale; }
};

}  // namespace rb
