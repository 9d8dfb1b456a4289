#include "app/desktop/ad_cards.h"

#include <algorithm>

#include <imgui.h>

#include "app/desktop/ui_scale.h"
#include "app/desktop/ui_shapes.h"
#include "kits/adnet/ad_network.h"
#include "kits/adnet/banner_view.h"

namespace rb {

namespace {

// Rectangles are x, y, width, height. The right and bottom edges lie outside: {0, 0, 10, 10} holds
// 9.9 but not 10.
bool inside(const glm::vec4& r, const glm::vec2& p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w; }

ImU32 rgba(float r, float g, float b, float a = 1.0f) { return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a)); }

void text_centred(ImDrawList& draw, ImFont* font, float size, const glm::vec4& area, ImU32 colour, const char* text) {
    // FLT_MAX lifts the width limit, so the text is measured as drawn, without wrapping. Text
    // wider than the area sticks out equally on both sides.
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    draw.AddText(font, size, ImVec2(area.x + (area.z - extent.x) * 0.5f, area.y + (area.w - extent.y) * 0.5f), colour, text);
}

void button(ImDrawList& draw, ImFont* font, float size, const glm::vec4& r, ImU32 face, const char* text) {
    fill_rect(draw, ImVec2(r.x, r.y), ImVec2(r.x + r.z, r.y + r.w), face, r.w * 0.2f);
    text_centred(draw, font, size, r, rgba(1, 1, 1), text);
}

}  // namespace

void AdCards::viewer_closes(adnet::ShowResult result) {
    if (viewer_close_) viewer_close_(result);
    close(result);
}

AdCards::Layout AdCards::layout(int width, int height) {
    // The card is one top-level widget in the middle; its buttons keep their places on it.
    const UiScale s = UiScale::for_window(width, height);
    const glm::vec4 card = s.place({140, 80, 1000, 560});
    auto on_card = [&](float x, float y, float w, float h) { return s.scaled({x - 140, y - 80, w, h}) + glm::vec4(card.x, card.y, 0, 0); };
    return {card, on_card(1060, 96, 64, 64), on_card(340, 520, 280, 80), on_card(660, 520, 280, 80)};
}

void AdCards::draw(ImDrawList& draw, ImFont* font, int width, int height, const Pointers& pointers) {
    // Sizes follow the UI's one scale (app/desktop/ui_scale.h).
    const float sy = UiScale::for_window(width, height).scale, sx = sy;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // A banner is a strip across the middle of the top or bottom edge, as on a phone held
    // sideways, leaving the corners (where the controls are) free.
    for (const adnet::BannerView* banner : adnet::AdNetwork::banners()) {
        if (!banner->visible()) continue;
        const float strip = 50.0f * sy, width = 640.0f * sx, left = (w - width) * 0.5f;
        const float top = banner->position() == adnet::AdPosition::top ? 0.0f : h - strip;
        fill_rect(draw, ImVec2(left, top), ImVec2(left + width, top + strip), rgba(0.98f, 0.9f, 0.35f, 0.95f));
        const std::string text = "Ad  |  banner " + std::to_string(banner->slot());
        text_centred(draw, font, 24 * sy, {left, top, width, strip}, rgba(0.15f, 0.12f, 0.05f), text.c_str());
    }
    const Card* card = top();
    // Only a press begun on the card counts: one begun before it came up does not close it.
    if (!card) {
        pressing_ = false;
        return;
    }
    const Layout l = layout(width, height);
    // The frame's presses and releases in order, so a tap within one frame is a press too.
    const glm::vec4* released_on = nullptr;
    const glm::vec4* choices[] = {&l.watch, &l.skip, &l.close};
    for (const Pointers::Change& c : pointers.changes) {
        if (c.down) {
            pressing_ = true;
            pointer_ = c.id;
            down_at_ = c.at;
        } else if (pressing_ && c.id == pointer_) {
            pressing_ = false;
            for (const glm::vec4* r : choices)
                if (inside(*r, c.at) && inside(*r, down_at_)) released_on = r;
        }
    }

    fill_rect(draw, ImVec2(0, 0), ImVec2(w, h), rgba(0, 0, 0, 0.7f));
    fill_rect(draw, ImVec2(l.card.x, l.card.y), ImVec2(l.card.x + l.card.z, l.card.y + l.card.w), rgba(0.12f, 0.45f, 0.75f), 24 * sy);
    text_centred(draw, font, 56 * sy, {l.card.x, l.card.y + 120 * sy, l.card.z, 80 * sy}, rgba(1, 1, 1), card->title.c_str());
    text_centred(draw, font, 28 * sy, {l.card.x, l.card.y + 220 * sy, l.card.z, 60 * sy}, rgba(0.85f, 0.92f, 1),
                 card->kind == Kind::video ? "A short video would play here." : "Tap the cross to return to the game.");
    if (card->kind == Kind::video) {
        button(draw, font, 30 * sy, l.watch, rgba(0.2f, 0.65f, 0.3f), "Watch to the end");
        button(draw, font, 30 * sy, l.skip, rgba(0.55f, 0.2f, 0.2f), "Skip");
        if (released_on == &l.watch) viewer_closes(adnet::ShowResult::finished);
        else if (released_on == &l.skip) viewer_closes(adnet::ShowResult::skipped);
    } else {
        button(draw, font, 40 * sy, l.close, rgba(0.1f, 0.1f, 0.12f, 0.9f), "X");
        if (released_on == &l.close) viewer_closes(adnet::ShowResult::skipped);
    }
}

}  // namespace rb
