#include "app/desktop/ui_layer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <imgui.h>

#include "app/desktop/gl_renderer.h"
#include "app/desktop/ui_shapes.h"
#include "app/input_steps.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/render/camera.h"
#include "engine/scenes.h"
#include "engine/ui/button.h"
#include "engine/ui/hold_button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/mini_map.h"
#include "engine/ui/rect.h"
#include "engine/ui/steering_wheel.h"
#include "kits/bars/progress_bar.h"

namespace rb {

namespace {

ImU32 colour(const glm::vec4& c, float alpha_scale = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}

// The left and top edges count as inside, the right and bottom ones do not, so two rects that
// touch never both claim a point: x = 10 with width 20 covers 10 up to but not including 30.
bool inside(const glm::vec4& area, const glm::vec2& p) {
    return p.x >= area.x && p.y >= area.y && p.x < area.x + area.z && p.y < area.y + area.w;
}

// Decides only the dimming in paint; interact hands a press to the button without asking this.
bool refuses(const Button& b) { return !b.interactable || !b.enabled(); }

// The sizes the atlas holds, in pixels; text is drawn from the nearest larger one.
constexpr float atlas_sizes[] = {14, 20, 28, 40, 56, 80, 112};

const glm::vec4 button_face{0.16f, 0.2f, 0.27f, 0.92f};
const glm::vec4 bar_back{0.08f, 0.08f, 0.1f, 0.8f};
const glm::vec4 bar_fill{0.35f, 0.85f, 0.35f, 1.0f};
// The current choice of a group of buttons: a lighter face inside a gold edge.
const glm::vec4 selected_face{0.22f, 0.34f, 0.5f, 0.95f};
const glm::vec4 selected_edge{1.0f, 0.8f, 0.25f, 1.0f};
const glm::vec4 focus_ring{0.4f, 0.9f, 1.0f, 1.0f};
// The small map: its face, the creatures on it and the target.
const glm::vec4 map_face{0.08f, 0.2f, 0.1f, 0.8f};
const glm::vec4 map_creature{0.95f, 0.2f, 0.15f, 1.0f};
const glm::vec4 map_target{1.0f, 0.85f, 0.1f, 1.0f};

}  // namespace

UiLayer::UiLayer(GlRenderer& renderer, std::string font_file) : renderer_(renderer), font_file_(std::move(font_file)) {}

void UiLayer::load_fonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    fonts_.clear();
    font_sizes_.clear();
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    for (float size : atlas_sizes) {
        // ImGui asserts on a file it cannot open: an empty name is never passed on.
        if (font_file_.empty()) break;
        ImFont* font = io.Fonts->AddFontFromFileTTF(font_file_.c_str(), size, &config);
        if (!font) break;
        fonts_.push_back(font);
        font_sizes_.push_back(size);
    }
    // Without the font file ImGui's own small font serves at every size.
    if (fonts_.empty()) {
        fonts_.push_back(io.Fonts->AddFontDefault());
        font_sizes_.push_back(13);
    }
    io.Fonts->Build();
}

// Relies on the sizes being in ascending order: 30 pixels takes the 40 atlas and is scaled down.
// Anything above the largest size uses the last font, scaled up.
ImFont* UiLayer::font_for(float pixels) const {
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (font_sizes_[i] >= pixels) return fonts_[i];
    return fonts_.back();
}

unsigned UiLayer::sprite(const std::string& name) const {
    if (name.empty()) return 0;
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
    const unsigned tex = renderer_.texture("sprites/" + name + ".png", false);
    // The result is kept even when it is 0, so a name without a picture is not asked for again
    // each frame.
    sprites_.emplace(name, tex);
    return tex;
}

glm::vec4 UiLayer::place_top(const glm::vec4& rect) const {
    const glm::vec2 centre(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f);
    const Node* panel = nullptr;
    for (const Node& n : nodes_) {
        const glm::vec4& r = n.rect->rect;
        if (!n.top || r.z * r.w <= rect.z * rect.w || !inside(r, centre)) continue;
        if (!panel || r.z * r.w < panel->rect->rect.z * panel->rect->rect.w) panel = &n;
    }
    return panel ? scale_.place_with(rect, panel->rect->rect, panel->area) : scale_.place(rect);
}

void UiLayer::lay_out(Entity& entity, const glm::vec4& parent, const glm::vec2& reference, bool parent_node) {
    if (!entity.active_in_scene()) return;
    Rect* rect = entity.get_component<Rect>();
    glm::vec4 child_parent = parent;
    glm::vec2 child_reference = reference;
    std::size_t index = nodes_.size();
    if (rect && rect->enabled()) {
        const bool top = !parent_node;
        const glm::vec4 area =
            top ? place_top(rect->rect) : scale_.place(rect->rect, reference, {parent.z, parent.w}) + glm::vec4(parent.x, parent.y, 0, 0);
        child_parent = area;
        child_reference = {rect->rect.z, rect->rect.w};
        auto enabled = [](auto* c) { return c && c->enabled() ? c : nullptr; };
        Button* button = entity.get_component<Button>();
        Label* label = enabled(entity.get_component<Label>());
        Label* caption = nullptr;
        if (button && !label && !entity.children().empty()) {
            const Entity& first = *entity.children().front();
            if (first.active_in_scene() && !first.get_component<Rect>()) caption = enabled(first.get_component<Label>());
        }
        const bool backdrop = area.x <= 0.5f && area.z >= scale_.window.x - 1.0f;
        nodes_.push_back({&entity, rect, area, backdrop, top, 0, button, enabled(entity.get_component<Image>()), label, caption,
                          enabled(entity.get_component<ProgressBar>()), enabled(entity.get_component<HoldButton>()),
                          enabled(entity.get_component<MiniMap>()), enabled(entity.get_component<SteeringWheel>())});
    }
    const bool placed = index < nodes_.size();
    for (const auto& child : entity.children()) lay_out(*child, child_parent, child_reference, placed || parent_node);
    if (index < nodes_.size()) nodes_[index].end = static_cast<std::uint32_t>(nodes_.size());
}

int UiLayer::hit(const glm::vec2& point) const {
    // Parents come before children in the list, so walking backwards finds the topmost widget
    // first. Labels, bars and hold buttons alone do not stop a press.
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        const Node& n = nodes_[i];
        if ((n.button || n.image) && inside(n.area, point)) return static_cast<int>(i);
    }
    return -1;
}

bool UiLayer::pressable_at(const glm::vec2& point) const {
    for (const Node& n : nodes_)
        if ((n.hold || n.wheel) && inside(n.area, point)) return true;
    const int i = hit(point);
    if (i < 0) return false;
    for (const Entity* e = nodes_[static_cast<std::size_t>(i)].entity; e; e = e->parent())
        if (e->get_component<Button>()) return true;
    return false;
}

void UiLayer::interact(const Pointers& pointers, InputSteps& steps) {
    // The frame's presses and releases in the order they happened, each pointer on its own: a
    // press and its release within one frame is a click, and a finger's release counts where
    // the finger came up.
    for (const Pointers::Change& change : pointers.changes) {
        auto it = std::find_if(pressing_.begin(), pressing_.end(), [&](const Pressing& p) { return p.pointer == change.id; });
        if (change.down) {
            const int i = hit(change.at);
            const Ref<Entity> target = i >= 0 ? Ref<Entity>(nodes_[static_cast<std::size_t>(i)].entity) : Ref<Entity>();
            if (it != pressing_.end()) it->target = target;
            else pressing_.push_back({change.id, target});
            continue;
        }
        if (it == pressing_.end()) continue;
        Entity* target = it->target.get();
        pressing_.erase(it);
        // A press counts when the pointer comes up over the widget it went down on.
        const int i = hit(change.at);
        if (!target || i < 0 || nodes_[static_cast<std::size_t>(i)].entity != target) continue;
        for (Entity* e = target; e; e = e->parent())
            if (Button* b = e->get_component<Button>()) {
                steps.click(*b);  // a refused press does nothing
                break;
            }
    }
}

void UiLayer::hold(const Pointers& pointers, InputSteps& steps) {
    still_held_.clear();
    for (const Node& n : nodes_) {
        if (!n.hold) continue;
        const bool touched = std::any_of(pointers.held.begin(), pointers.held.end(), [&](const glm::vec2& p) { return inside(n.area, p); });
        if (!touched) continue;
        const bool ours = std::any_of(holding_.begin(), holding_.end(), [&](const Ref<HoldButton>& h) { return h.get() == n.hold; });
        // The press is sent once, on the frame a pointer first touches the button; later frames
        // only carry it over in still_held_. A finger sliding onto a button therefore starts a
        // hold too.
        if (!ours) {
            steps.hold(*n.hold, true);
            holding_.push_back(n.hold);
        }
        still_held_.push_back(n.hold);
    }
    // Let go of what no pointer holds any more, or what left the screen.
    for (const Ref<HoldButton>& h : holding_) {
        HoldButton* button = h.get();
        if (!button) continue;
        const bool kept = std::any_of(still_held_.begin(), still_held_.end(), [&](const Ref<HoldButton>& s) { return s.get() == button; });
        if (!kept) steps.hold(*button, false);
    }
    // The buttons touched this frame become the held set for the next one, and the old list is
    // left to be cleared then.
    holding_.swap(still_held_);
}

namespace {

// [degrees] clockwise from straight up, of `p` round `centre` (window y grows downward).
float angle_round(const glm::vec2& centre, const glm::vec2& p) {
    return glm::degrees(std::atan2(p.x - centre.x, centre.y - p.y));
}

bool on_wheel(const glm::vec4& area, const glm::vec2& p) {
    const glm::vec2 centre(area.x + area.z * 0.5f, area.y + area.w * 0.5f);
    const float r = std::min(area.z, area.w) * 0.5f;
    const glm::vec2 d = p - centre;
    return d.x * d.x + d.y * d.y <= r * r;
}

}  // namespace

void UiLayer::steer(const Pointers& pointers, InputSteps& steps) {
    const auto node_of = [&](const SteeringWheel* wheel) -> const Node* {
        for (const Node& n : nodes_)
            if (n.wheel == wheel) return &n;
        return nullptr;
    };
    // Pointers that come up let go; new ones on a free wheel take it.
    for (const Pointers::Change& change : pointers.changes) {
        if (!change.down) {
            for (auto it = steering_.begin(); it != steering_.end();)
                if (it->pointer == change.id) {
                    if (SteeringWheel* w = it->wheel.get()) steps.let_go(*w);
                    it = steering_.erase(it);
                } else {
                    ++it;
                }
            continue;
        }
        for (const Node& n : nodes_) {
            if (!n.wheel || !on_wheel(n.area, change.at)) continue;
            const bool taken = std::any_of(steering_.begin(), steering_.end(), [&](const Steering& s) { return s.wheel.get() == n.wheel; });
            if (taken) continue;
            const glm::vec2 centre(n.area.x + n.area.z * 0.5f, n.area.y + n.area.w * 0.5f);
            steering_.push_back({n.wheel, change.id, change.at, angle_round(centre, change.at), n.wheel->angle()});
            steps.steer(*n.wheel, n.wheel->angle());
        }
    }
    for (auto it = steering_.begin(); it != steering_.end();) {
        SteeringWheel* wheel = it->wheel.get();
        const Node* node = wheel ? node_of(wheel) : nullptr;
        // A wheel gone from the screen, or a pointer that is held no more, lets go.
        if (!node || pointers.held.empty()) {
            if (wheel) steps.let_go(*wheel);
            it = steering_.erase(it);
            continue;
        }
        // The pointer turning it is the held point nearest where it was: each finger moves
        // little in a frame, and the others are on the pedals.
        glm::vec2 p = pointers.held.front();
        for (const glm::vec2& q : pointers.held)
            if (glm::dot(q - it->at, q - it->at) < glm::dot(p - it->at, p - it->at)) p = q;
        const glm::vec2 centre(node->area.x + node->area.z * 0.5f, node->area.y + node->area.w * 0.5f);
        const glm::vec2 d = p - centre;
        // Right over the centre the angle means nothing: the wheel stays.
        const float dead = std::min(node->area.z, node->area.w) * 0.08f;
        if (d.x * d.x + d.y * d.y > dead * dead) {
            float turn = angle_round(centre, p) - it->pointer_angle;
            while (turn > 180.0f) turn -= 360.0f;
            while (turn < -180.0f) turn += 360.0f;
            it->pointer_angle += turn;
            const float lock = wheel->max_angle > 0.0f ? wheel->max_angle : 1.0f;
            const float next = std::clamp(it->wheel_angle + turn, -lock, lock);
            it->wheel_angle = next;
            if (next != wheel->angle()) steps.steer(*wheel, next);
        }
        it->at = p;
        ++it;
    }
}

bool UiLayer::window_rect(const Entity& entity, glm::vec4& out) const {
    for (const Node& n : nodes_)
        if (n.entity == &entity) {
            out = n.area;
            return true;
        }
    return false;
}

void UiLayer::paint_label(ImDrawList& draw, const Label& label, const glm::vec4& area, float font_size) const {
    // Text under a pixel high shows nothing, and a size that is not a number must not reach the font.
    if (label.text.empty() || !(font_size >= 1.0f) || !std::isfinite(font_size)) return;
    ImFont* font = font_for(font_size);
    const char* begin = label.text.c_str();
    const char* end = begin + label.text.size();
    // Text wider than its rect is shrunk to fit rather than spilling over its neighbours.
    ImVec2 extent = font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, begin, end);
    float size = font_size;
    if (extent.x > area.z && extent.x > 0) {
        size = std::max(font_size * area.z / extent.x, font_size * 0.5f);
        extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
    }
    // Each line centred in the rect, the block centred vertically.
    float y = area.y + (area.w - extent.y) * 0.5f;
    const char* line = begin;
    while (line <= end) {
        const char* line_end = std::find(line, end, '\n');
        const ImVec2 w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line, line_end);
        const float x = area.x + (area.z - w.x) * (std::isfinite(label.align) ? std::clamp(label.align, 0.0f, 1.0f) : 0.5f);
        draw.AddText(font, size, ImVec2(std::floor(x + 1), std::floor(y + 1)), colour({0, 0, 0, 0.55f * label.color.a}), line, line_end);
        draw.AddText(font, size, ImVec2(std::floor(x), std::floor(y)), colour(label.color), line, line_end);
        y += size * 1.15f;
        if (line_end == end) break;
        line = line_end + 1;
    }
}

void UiLayer::paint_node(ImDrawList& draw, const Node& n) const {
    const ImVec2 a(n.area.x, n.area.y), b(n.area.x + n.area.z, n.area.y + n.area.w);
    // Buttons and cards have rounded corners; a backdrop as wide as the screen keeps square ones.
    const float round = n.backdrop ? 0.0f : std::min(n.area.w, n.area.z) * 0.12f;
    const bool pressed = std::any_of(pressing_.begin(), pressing_.end(), [&](const Pressing& p) { return p.target.get() == n.entity; });
    if (n.hold && !n.image) {
        const glm::vec4 face = n.hold->held() ? glm::vec4(0.95f, 0.75f, 0.2f, 0.85f) : glm::vec4(1, 1, 1, 0.28f);
        fill_rect(draw, a, b, colour(face), round * 2);
        outline_rect(draw, a, b, colour({1, 1, 1, 0.6f}), round * 2, 3.0f);
    }
    if (n.image) {
        const float fill = std::clamp(n.image->fill_amount, 0.0f, 1.0f);
        const ImVec2 fill_end(a.x + (b.x - a.x) * fill, b.y);
        const unsigned tex = sprite(n.image->sprite);
        glm::vec4 tint = n.image->color;
        if (pressed) tint *= glm::vec4(0.75f, 0.75f, 0.75f, 1);
        if (tex)
            draw.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), a, fill_end, ImVec2(0, 0), ImVec2(fill, 1),
                          colour(tint));
        else
            fill_rect(draw, a, fill_end, colour(tint), fill >= 1.0f ? round : 0.0f);
    } else if (n.button) {
        glm::vec4 face = button_face;
        if (pressed) face *= glm::vec4(0.7f, 0.7f, 0.7f, 1);
        if (n.button->selected) face = selected_face;
        fill_rect(draw, a, b, colour(face), round);
        outline_rect(draw, a, b, colour(n.button->selected ? selected_edge : glm::vec4(1, 1, 1, 0.25f)), round,
                     n.button->selected ? 4.0f : 2.0f);
    }
    if (n.bar) {
        const float span = static_cast<float>(n.bar->max) - static_cast<float>(n.bar->min);
        const float share = span > 0 ? (static_cast<float>(n.bar->current()) - static_cast<float>(n.bar->min)) / span : 0.0f;
        fill_rect(draw, a, b, colour(bar_back), round);
        fill_rect(draw, ImVec2(a.x + 2, a.y + 2), ImVec2(a.x + 2 + (b.x - a.x - 4) * std::clamp(share, 0.0f, 1.0f), b.y - 2), colour(bar_fill),
                  round);
    }
    if (n.map) paint_map(draw, *n.map, n.area);
    if (n.wheel) paint_wheel(draw, *n.wheel, n.area);
    if (n.label) paint_label(draw, *n.label, n.area, n.rect->font_size * scale_.scale);
    // A button without a label of its own shows the one its first child carries without a Rect
    // (a child with a Rect is a widget of its own, drawn in its own place).
    else if (n.button && n.caption) paint_label(draw, *n.caption, n.area, n.rect->font_size * scale_.scale);
    if (focused_ && n.entity == focused_) {
        // The keys' focus: a bright ring just outside the button, apart from the chosen-item edge.
        const float gap = 4.0f * scale_.scale;
        outline_rect(draw, ImVec2(a.x - gap, a.y - gap), ImVec2(b.x + gap, b.y + gap), colour(focus_ring), round + gap, 4.0f * scale_.scale);
    }
}

const std::vector<Ref<Entity>>& UiLayer::markers(const std::string& tag) const {
    // The scene's make-up changes seldom (a creature joins or leaves); the walk waits for that.
    if (tag == markers_tag_ && scenes_->generation() == markers_generation_) return markers_;
    markers_tag_ = tag;
    markers_generation_ = scenes_->generation();
    markers_.clear();
    if (tag.empty()) return markers_;
    const auto visit = [&](const auto& self, Entity& e) -> void {
        if (!e.active_in_scene()) return;
        if (e.tag() == tag) markers_.push_back(&e);
        for (const auto& child : e.children()) self(self, *child);
    };
    for (const auto& root : scenes_->roots()) visit(visit, *root);
    return markers_;
}

void UiLayer::paint_map(ImDrawList& draw, const MiniMap& map, const glm::vec4& area) const {
    const float side = std::min(area.z, area.w);
    if (!(side >= 8.0f)) return;
    const ImVec2 mid(area.x + area.z * 0.5f, area.y + area.w * 0.5f);
    const ImVec2 a(mid.x - side * 0.5f, mid.y - side * 0.5f), b(mid.x + side * 0.5f, mid.y + side * 0.5f);
    fill_rect(draw, a, b, colour(map_face), side * 0.12f);
    outline_rect(draw, a, b, colour({1, 1, 1, 0.35f}), side * 0.12f, 2.0f);
    const float reach = side * 0.5f - 8.0f * scale_.scale;  // the map's edge inside the frame [px]
    if (!(reach >= 4.0f)) return;
    // Circles with a fixed number of segments: ImGui's own count for a radius is what fails on
    // tiny ones (ui_shapes.h).
    draw.AddCircle(mid, reach * 0.5f, colour({1, 1, 1, 0.15f}), 32, 1.0f);
    draw.AddLine(ImVec2(mid.x, a.y + 4), ImVec2(mid.x, b.y - 4), colour({1, 1, 1, 0.12f}));
    draw.AddLine(ImVec2(a.x + 4, mid.y), ImVec2(b.x - 4, mid.y), colour({1, 1, 1, 0.12f}));
    const Entity* middle = map.centre ? map.centre.get() : scenes_->find_by_tag(map.centre_tag);
    if (!middle) return;
    const DrawnPoses& drawn = middle->game().drawn_poses();
    const DrawnPoses::Pose centre = drawn.pose(middle->transform());
    const glm::vec3 at = centre.position, ahead = centre.rotation * glm::vec3(0, 0, 1);
    const auto to_screen = [&](const glm::vec2& v) { return ImVec2(mid.x + v.x * reach, mid.y + v.y * reach); };
    const float dot = std::max(3.5f * scale_.scale, 1.0f);
    draw.PushClipRect(a, b, true);
    // The creatures within range, as red dots.
    for (const Ref<Entity>& marker : markers(map.marker_tag)) {
        const Entity* e = marker.get();
        if (!e || !e->active_in_scene()) continue;
        const glm::vec2 v = map.place(at, ahead, drawn.pose(e->transform()).position);
        if (std::fabs(v.x) <= 1.0f && std::fabs(v.y) <= 1.0f) draw.AddCircleFilled(to_screen(v), dot, colour(map_creature), 10);
    }
    // The target, or a mark at the edge toward it when it lies farther than the map reaches.
    if (const Entity* goal = map.target.get(); goal && goal->active_in_scene()) {
        glm::vec2 v = map.place(at, ahead, drawn.pose(goal->transform()).position);
        const float out = std::max(std::fabs(v.x), std::fabs(v.y));
        if (out > 1.0f) v /= out;
        const ImVec2 p = to_screen(v);
        const float r = (out > 1.0f ? 5.0f : 7.0f) * scale_.scale;
        draw.AddQuadFilled(ImVec2(p.x, p.y - r), ImVec2(p.x + r, p.y), ImVec2(p.x, p.y + r), ImVec2(p.x - r, p.y), colour(map_target));
    }
    // The centre itself, an arrow pointing up: the way it faces.
    const float r = 8.0f * scale_.scale;
    draw.AddTriangleFilled(ImVec2(mid.x, mid.y - r), ImVec2(mid.x + r * 0.7f, mid.y + r * 0.8f), ImVec2(mid.x - r * 0.7f, mid.y + r * 0.8f),
                           colour({1, 1, 1, 1}));
    draw.PopClipRect();
}

void UiLayer::paint_wheel(ImDrawList& draw, const SteeringWheel& wheel, const glm::vec4& area) const {
    const float r = std::min(area.z, area.w) * 0.5f;
    if (!(r >= 8.0f)) return;
    const ImVec2 c(area.x + area.z * 0.5f, area.y + area.w * 0.5f);
    const bool held = wheel.held();
    const ImU32 rim = colour(held ? glm::vec4(0.95f, 0.75f, 0.2f, 0.9f) : glm::vec4(1, 1, 1, 0.55f));
    const float thick = r * 0.16f;
    // Circles with a fixed number of segments (ui_shapes.h).
    draw.AddCircleFilled(c, r, colour({0.05f, 0.05f, 0.08f, 0.25f}), 48);
    draw.AddCircle(c, r - thick * 0.5f, rim, 48, thick);
    const float a = glm::radians(wheel.angle());
    // Spokes to the left, the right and down, turned with the wheel; a mark at its top.
    for (const float spoke : {-90.0f, 90.0f, 180.0f}) {
        const float s = a + glm::radians(spoke);
        draw.AddLine(c, ImVec2(c.x + std::sin(s) * (r - thick), c.y - std::cos(s) * (r - thick)), rim, thick * 0.7f);
    }
    const ImVec2 top(c.x + std::sin(a) * (r - thick * 0.5f), c.y - std::cos(a) * (r - thick * 0.5f));
    draw.AddCircleFilled(top, thick * 0.6f, colour({0.9f, 0.2f, 0.15f, 0.95f}), 16);
    draw.AddCircleFilled(c, r * 0.22f, rim, 24);
}

void UiLayer::paint(ImDrawList& draw) const {
    // Buttons that refuse presses are dimmed with everything drawn inside them.
    struct Dim {
        std::uint32_t end;
        glm::vec4 area;
    };
    Dim dims[32];
    int dim_count = 0;
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        paint_node(draw, n);
        if (n.button && refuses(*n.button) && dim_count < 32) dims[dim_count++] = {n.end, n.area};
        while (dim_count > 0 && dims[dim_count - 1].end <= i + 1) {
            const glm::vec4& d = dims[--dim_count].area;
            fill_rect(draw, ImVec2(d.x, d.y), ImVec2(d.x + d.z, d.y + d.w), colour({0.05f, 0.05f, 0.08f, 0.55f}), std::min(d.z, d.w) * 0.12f);
        }
    }
}

void UiLayer::paint_floating_bars(ImDrawList& draw, const Scenes& scenes, const Camera& camera, int width, int height) const {
    const glm::mat4 clip = camera.projection_matrix(static_cast<float>(width) / static_cast<float>(std::max(height, 1))) *
                           camera.view_matrix();
    const auto visit = [&](const auto& self, const Entity& e, bool under_rect) -> void {
        if (!e.active_in_scene()) return;
        const bool has_rect = e.get_component<Rect>() != nullptr;
        if (!has_rect && !under_rect)
            if (const ProgressBar* bar = e.get_component<ProgressBar>(); bar && bar->enabled()) {
                const glm::vec4 c = clip * glm::vec4(e.game().drawn_poses().pose(e.transform()).position, 1.0f);
                if (c.w > 0.01f) {
                    const float sx = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width);
                    const float sy = (0.5f - c.y / c.w * 0.5f) * static_cast<float>(height);
                    // Full size within 12 m, shrinking with distance beyond so a far crowd's bars
                    // stay apart, never below 40 % so they stay readable.
                    const float size = std::clamp(12.0f / c.w, 0.4f, 1.0f);
                    const float w = 90.0f * scale_.scale * size, h = std::max(12.0f * scale_.scale * size, 6.0f);
                    const float span = static_cast<float>(bar->max) - static_cast<float>(bar->min);
                    const float share = span > 0 ? (static_cast<float>(bar->current()) - static_cast<float>(bar->min)) / span : 0.0f;
                    // The shapes draw nothing under a pixel and square corners under one; an empty
                    // bar shows its back alone.
                    fill_rect(draw, ImVec2(sx - w / 2, sy - h / 2), ImVec2(sx + w / 2, sy + h / 2), colour(bar_back), 3);
                    fill_rect(draw, ImVec2(sx - w / 2 + 2, sy - h / 2 + 2), ImVec2(sx - w / 2 + 2 + (w - 4) * std::clamp(share, 0.0f, 1.0f), sy + h / 2 - 2),
                              colour({0.9f, 0.25f, 0.2f, 1}), 3);
                }
            }
        for (const auto& child : e.children()) self(self, *child, under_rect || has_rect);
    };
    for (const auto& root : scenes.roots()) visit(visit, *root, false);
}

void UiLayer::draw(const Scenes& scenes, const Camera* camera, int width, int height, const Pointers& pointers, Input input,
                   InputSteps& steps) {
    scale_ = UiScale::for_window(width, height);
    scenes_ = &scenes;
    nodes_.clear();
    for (const auto& root : scenes.roots())
        lay_out(*root, {0, 0, scale_.window}, {UiScale::reference_width, UiScale::reference_height}, false);
    if (input == Input::live) {
        interact(pointers, steps);
        hold(pointers, steps);
        steer(pointers, steps);
    } else if (input == Input::blocked) {
        // The overlay has the pointers: what they pressed before it came up is let go of.
        pressing_.clear();
        hold(Pointers{}, steps);
        steer(Pointers{}, steps);
    }
    ImDrawList& draw = *ImGui::GetBackgroundDrawList();
    if (camera) paint_floating_bars(draw, scenes, *camera, width, height);
    paint(draw);
}

}  // namespace rb
