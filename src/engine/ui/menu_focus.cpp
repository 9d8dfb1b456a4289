#include "engine/ui/menu_focus.h"

#include <cmath>
#include <limits>

#include "engine/entity.h"
#include "engine/scenes.h"
#include "engine/ui/button.h"
#include "engine/ui/hold_button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"

namespace rb {

namespace {

bool inside(const glm::vec4& area, float x, float y) { return x >= area.x && y >= area.y && x < area.x + area.z && y < area.y + area.w; }

bool takes_presses(const Button& b) { return b.interactable && b.enabled() && b.focusable; }

}  // namespace

void MenuFocus::lay_out(Entity& entity, float x, float y) {
    if (!entity.active_in_scene()) return;
    const Rect* rect = entity.get_component<Rect>();
    if (rect && rect->enabled()) {
        const glm::vec4 area(x + rect->rect.x, y + rect->rect.y, rect->rect.z, rect->rect.w);
        x = area.x;
        y = area.y;
        const Image* image = entity.get_component<Image>();
        const HoldButton* hold = entity.get_component<HoldButton>();
        nodes_.push_back({&entity, area, entity.get_component<Button>(), image && image->enabled(), hold && hold->enabled()});
    }
    for (const auto& child : entity.children()) lay_out(*child, x, y);
}

Button* MenuFocus::pressed_at_centre(std::size_t i) const {
    const float cx = nodes_[i].area.x + nodes_[i].area.z * 0.5f, cy = nodes_[i].area.y + nodes_[i].area.w * 0.5f;
    // The pointer's rule (the desktop's UI layer): the topmost picture or button under the point
    // takes the press and passes it to the nearest Button on it or its ancestors.
    for (std::size_t j = nodes_.size(); j-- > 0;) {
        const Node& n = nodes_[j];
        if (!(n.button || n.image) || !inside(n.area, cx, cy)) continue;
        for (Entity* e = n.entity; e; e = e->parent())
            if (Button* b = e->get_component<Button>()) return b;
        return nullptr;
    }
    return nullptr;
}

void MenuFocus::gather(Scenes& scenes) {
    nodes_.clear();
    candidates_.clear();
    driving_ = false;
    for (const auto& root : scenes.roots()) lay_out(*root, 0.0f, 0.0f);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        if (n.hold) {
            // Uncovered when nothing drawn after it takes a press at its centre.
            const float cx = n.area.x + n.area.z * 0.5f, cy = n.area.y + n.area.w * 0.5f;
            bool covered = false;
            for (std::size_t j = i + 1; j < nodes_.size() && !covered; ++j)
                covered = (nodes_[j].button || nodes_[j].image) && inside(nodes_[j].area, cx, cy);
            if (!covered) driving_ = true;
        }
        if (n.button && takes_presses(*n.button) && n.area.z > 0 && n.area.w > 0 && pressed_at_centre(i) == n.button)
            candidates_.push_back(i);
    }
}

int MenuFocus::candidate_of(const Entity* entity) const {
    if (!entity) return -1;
    for (std::size_t k = 0; k < candidates_.size(); ++k)
        if (nodes_[candidates_[k]].entity == entity) return static_cast<int>(k);
    return -1;
}

int MenuFocus::first_candidate() const {
    // The top-left button: rows first, as a player reads a screen.
    int best = -1;
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        const glm::vec4& a = nodes_[candidates_[k]].area;
        if (best < 0) {
            best = static_cast<int>(k);
            continue;
        }
        const glm::vec4& b = nodes_[candidates_[static_cast<std::size_t>(best)]].area;
        if (a.y < b.y - 1.0f || (std::fabs(a.y - b.y) <= 1.0f && a.x < b.x)) best = static_cast<int>(k);
    }
    return best;
}

int MenuFocus::toward(int from, float dx, float dy) const {
    const glm::vec4& f = nodes_[candidates_[static_cast<std::size_t>(from)]].area;
    const float fx = f.x + f.z * 0.5f, fy = f.y + f.w * 0.5f;
    int best = -1;
    float best_score = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        if (static_cast<int>(k) == from) continue;
        const glm::vec4& a = nodes_[candidates_[k]].area;
        const float ox = a.x + a.z * 0.5f - fx, oy = a.y + a.w * 0.5f - fy;
        const float along = ox * dx + oy * dy;
        if (along <= 1.0f) continue;
        // Straight ahead beats the same distance off to the side.
        const float score = along + 2.0f * std::fabs(ox * dy - oy * dx);
        if (score < best_score) {
            best_score = score;
            best = static_cast<int>(k);
        }
    }
    return best;
}

void MenuFocus::step(Scenes& scenes, const Input& input) {
    const bool up = input.key_pressed(Key::up), down = input.key_pressed(Key::down), left = input.key_pressed(Key::left),
               right = input.key_pressed(Key::right), accept = input.key_pressed(Key::accept);
    // Keys a screen took to bind a control press nothing here.
    const bool any = (up || down || left || right || accept) && !input.code_taken();
    if (!engaged_ && !any) return;
    gather(scenes);
    if (driving_ || candidates_.empty()) {
        shown_ = false;
        return;
    }
    int at = candidate_of(focus_.get());
    // A screen that changed under the focus (a panel opened or closed) gives it to its first
    // button at once, so the player always sees where the keys act.
    if (at < 0) {
        at = first_candidate();
        focus_ = nodes_[candidates_[static_cast<std::size_t>(at)]].entity;
        shown_ = engaged_ = true;
        // The press that brought the focus back only shows it.
        return;
    }
    engaged_ = shown_ = true;
    if (!any) return;
    if (accept) {
        if (Button* b = nodes_[candidates_[static_cast<std::size_t>(at)]].button) b->click();
        return;
    }
    const float dx = static_cast<float>(right) - static_cast<float>(left), dy = static_cast<float>(down) - static_cast<float>(up);
    if (dx == 0.0f && dy == 0.0f) return;
    if (const int next = toward(at, dx, dy); next >= 0) focus_ = nodes_[candidates_[static_cast<std::size_t>(next)]].entity;
}

}  // namespace rb
