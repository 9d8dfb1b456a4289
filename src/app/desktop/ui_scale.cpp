#include "app/desktop/ui_scale.h"

#include <algorithm>

namespace rb {

namespace {

// One axis of a rect: where it starts in its parent and how long it is, in window pixels, given
// the parent's length on that axis in reference pixels and in window pixels.
bool spans(float start, float length, float reference) { return start <= 0.5f && start + length >= reference - 1.0f; }

glm::vec2 place_axis(float start, float length, float reference, float window, float scale) {
    if (spans(start, length, reference)) return {0.0f, window};
    const float centre = start + length * 0.5f;
    const float scaled_start = start * scale, scaled_length = length * scale;
    if (centre < reference / 3.0f) return {scaled_start, scaled_length};
    if (centre > reference * 2.0f / 3.0f) return {window - (reference * scale - scaled_start), scaled_length};
    return {(window - reference * scale) * 0.5f + scaled_start, scaled_length};
}

}  // namespace

UiScale UiScale::for_window(int width, int height) {
    UiScale s;
    s.window = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
    s.scale = std::min(s.window.x / reference_width, s.window.y / reference_height);
    return s;
}

glm::vec4 UiScale::place(const glm::vec4& rect, const glm::vec2& parent_reference, const glm::vec2& parent_size) const {
    const glm::vec2 x = place_axis(rect.x, rect.z, parent_reference.x, parent_size.x, scale);
    const glm::vec2 y = place_axis(rect.y, rect.w, parent_reference.y, parent_size.y, scale);
    return {x.x, y.x, x.y, y.y};
}

}  // namespace rb

namespace rb {

glm::vec4 UiScale::place_with(const glm::vec4& rect, const glm::vec4& panel, const glm::vec4& panel_area) const {
    glm::vec4 out = place(rect);
    if (!spans(panel.x, panel.z, reference_width)) out.x = panel_area.x + (rect.x - panel.x) * scale;
    if (!spans(panel.y, panel.w, reference_height)) out.y = panel_area.y + (rect.y - panel.y) * scale;
    return out;
}

}  // namespace rb
