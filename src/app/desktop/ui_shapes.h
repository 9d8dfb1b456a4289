#pragma once
// Rectangles for the UI's draw lists that stay whole at any size. Dear ImGui rounds a corner
// with an arc whose step it divides by a segment count looked up from the radius; a radius a
// hair above zero (a widget scaled or shrunk to about two pixels across) looks up a count of
// zero and the process dies with SIGFPE. Every rounded or scaled rectangle the window draws
// goes through here: nothing below a pixel is drawn, and corners under a pixel are square.

#include <imgui.h>

namespace rb {

// The smallest side a drawn rectangle may have [px].
constexpr float ui_min_side = 1.0f;

// The corner radius to draw a w x h rectangle with when `rounding` is asked for [px]: at most
// what fits with a pixel to spare on each side, and 0 (square) when that is under a pixel or a
// value is not a number.
float corner_radius(float w, float h, float rounding);

// Fills [a, b] (corners in any order); draws nothing when a side is under a pixel or not a
// number.
void fill_rect(ImDrawList& draw, ImVec2 a, ImVec2 b, ImU32 colour, float rounding = 0.0f);
// Outlines [a, b] as fill_rect fills it.
void outline_rect(ImDrawList& draw, ImVec2 a, ImVec2 b, ImU32 colour, float rounding, float thickness);

}  // namespace rb
