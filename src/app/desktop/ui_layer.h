#pragma once
// Draws the engine's widgets with Dear ImGui at their Rects, placed from the 1280 x 720 reference
// screen in the window by one uniform scale (app/desktop/ui_scale.h), and turns pointer presses
// into button presses. Widgets are drawn in hierarchy order (later ones on top) and hit in the
// reverse order, so the topmost picture or button takes a press; a picture passes its press to the
// nearest Button on it or its ancestors. Every pointer (the mouse, each finger) presses on its
// own: a press counts when it comes up over the widget it went down on, in the same frame or
// later. HoldButtons are held while any pointer is down on them, several at once with several
// fingers, and for one frame by a tap. ProgressBars outside any Rect float over their entity in
// the 3D view; a MiniMap draws the ground around its centre inside its Rect.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "app/desktop/pointers.h"
#include "app/desktop/ui_scale.h"
#include "engine/ref.h"

struct ImFont;
struct ImDrawList;

namespace rb {

class Button;
class Camera;
class Entity;
class GlRenderer;
class HoldButton;
class Image;
class InputSteps;
class Label;
class MiniMap;
class ProgressBar;
class Rect;
class Scenes;
class SteeringWheel;

class UiLayer {
public:
    // The font file is read once, at the sizes scenes use; needs a current ImGui context.
    UiLayer(GlRenderer& renderer, std::string font_file);

    // Builds the atlas; call before the ImGui backend creates its device objects.
    void load_fonts();

    // What the pointers may do to the widgets this frame: press and hold them; nothing, and let
    // go of held ones (an overlay such as an ad card has the pointer); or nothing at all (a
    // redraw for a picture).
    enum class Input { live, blocked, frozen };

    // Between ImGui::NewFrame and ImGui::Render: lays out the open scene's widgets, carries out
    // the pointers' presses and holds through `steps` as `input` allows, and draws the widgets
    // into the background of the frame.
    void draw(const Scenes& scenes, const Camera* camera, int width, int height, const Pointers& pointers, Input input,
              InputSteps& steps);

    // The button the menu keys' focus is on (drawn with a ring), or null.
    void set_focus(const Entity* focused) { focused_ = focused; }

    // The window rect of the entity's widget as last laid out, in pixels; false when the entity
    // had no visible widget in the last drawn frame.
    bool window_rect(const Entity& entity, glm::vec4& out) const;
    // Whether a press at `point` (pixels) would reach a button or a hold button of the last
    // drawn frame.
    bool pressable_at(const glm::vec2& point) const;
    // Every button and hold button laid out in the last drawn frame, topmost last, with its
    // window rect in pixels (what a page's test taps).
    template <class Visit>
    void each_pressable(Visit visit) const {
        for (const Node& n : nodes_)
            if (n.button || n.hold || n.wheel) visit(*n.entity, n.area, n.hold != nullptr || n.wheel != nullptr);
    }

private:
    struct Node {
        Entity* entity;
        Rect* rect;
        glm::vec4 area;  // window pixels: x, y, w, h
        bool backdrop;   // spans the window's whole width
        bool top;        // no parent rect
        std::uint32_t end;  // one past the last node of its subtree
        Button* button;
        Image* image;
        Label* label;
        Label* caption;  // a button's text from its first child, when it has none of its own
        ProgressBar* bar;
        HoldButton* hold;
        MiniMap* map;
        SteeringWheel* wheel;
    };

    // `parent`: the parent rect in window pixels (the window for the top level), `reference`:
    // its size in reference pixels; `parent_node`: whether there is a parent rect.
    void lay_out(Entity& entity, const glm::vec4& parent, const glm::vec2& reference, bool parent_node);
    // A top-level rect: with the smallest earlier top-level rect larger than it that holds its
    // centre (a panel behind it), else on its own.
    glm::vec4 place_top(const glm::vec4& rect) const;
    void interact(const Pointers& pointers, InputSteps& steps);
    // Hold buttons are held while any pointer (mouse or finger) is down on them.
    void hold(const Pointers& pointers, InputSteps& steps);
    // A steering wheel is taken by a pointer that goes down on it and turned by that pointer's
    // drag round its centre until the pointer comes up.
    void steer(const Pointers& pointers, InputSteps& steps);
    int hit(const glm::vec2& point) const;
    void paint(ImDrawList& draw) const;
    void paint_node(ImDrawList& draw, const Node& node) const;
    void paint_label(ImDrawList& draw, const Label& label, const glm::vec4& area, float font_size) const;
    void paint_map(ImDrawList& draw, const MiniMap& map, const glm::vec4& area) const;
    void paint_wheel(ImDrawList& draw, const SteeringWheel& wheel, const glm::vec4& area) const;
    // The active entities of the tag, found again only when the scene's make-up has changed.
    const std::vector<Ref<Entity>>& markers(const std::string& tag) const;
    void paint_floating_bars(ImDrawList& draw, const Scenes& scenes, const Camera& camera, int width, int height) const;
    ImFont* font_for(float pixels) const;
    // Sprites are "sprites/NAME.png" in the scenes folder; 0 when there is no such picture.
    unsigned sprite(const std::string& name) const;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    GlRenderer& renderer_;
    mutable std::unordered_map<std::string, unsigned, NameHash, std::equal_to<>> sprites_;
    std::string font_file_;
    std::vector<float> font_sizes_;
    std::vector<ImFont*> fonts_;
    UiScale scale_;
    const Scenes* scenes_ = nullptr;  // the scenes being drawn, during draw
    std::vector<Node> nodes_;
    std::vector<Ref<HoldButton>> holding_;  // pressed by the pointers, to be released by them
    std::vector<Ref<HoldButton>> still_held_;
    // The widget each pointer went down on, while it stays down.
    struct Pressing {
        std::int64_t pointer;
        Ref<Entity> target;
    };
    std::vector<Pressing> pressing_;
    // A wheel and the pointer turning it: where the pointer was last, the angle [degrees,
    // clockwise from the top] it had there round the wheel's centre, and the wheel's angle then.
    struct Steering {
        Ref<SteeringWheel> wheel;
        std::int64_t pointer;
        glm::vec2 at;
        float pointer_angle;
        float wheel_angle;
    };
    std::vector<Steering> steering_;
    mutable std::vector<Ref<Entity>> markers_;
    mutable std::string markers_tag_;
    mutable std::uint64_t markers_generation_ = 0;
    const Entity* focused_ = nullptr;
};

}  // namespace rb
