#include "app/desktop/ui_shapes.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {

// Orders the corners and says whether the rectangle is big enough to draw.
bool drawable(ImVec2& a, ImVec2& b) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
    if (b.x < a.x) std::swap(a.x, b.x);
    if (b.y < a.y) std::swap(a.y, b.y);
    return b.x - a.x >= ui_min_side && b.y - a.y >= ui_min_side;
}

}  // namespace

float corner_radius(float w, float h, float rounding) {
    // ImGui takes off one pixel itself, and half a pixel on each side for outlines: keeping two
    // below half the shorter side leaves its own clamp nothing to shave to a sliver.
    if (std::isnan(w) || std::isnan(h) || std::isnan(rounding)) return 0.0f;
    const float r = std::min(rounding, std::min(std::fabs(w), std::fabs(h)) * 0.5f - 2.0f);
    return r >= 1.0f ? r : 0.0f;
}

void fill_rect(ImDrawList& draw, ImVec2 a, ImVec2 b, ImU32 colour, float rounding) {
    if (!drawable(a, b)) return;
    draw.AddRectFilled(a, b, colour, corner_radius(b.x - a.x, b.y - a.y, rounding));
}

void outline_rect(ImDrawList& draw, ImVec2 a, ImVec2 b, ImU32 colour, float rounding, float thickness) {
    if (!drawable(a, b)) return;
    draw.AddRect(a, b, colour, corner_radius(b.x - a.x, b.y - a.y, rounding), 0, thickness);
}

}  // namespace rb
