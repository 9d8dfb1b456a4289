#pragma once
// Named axes and held keys. The desktop front end and the headless runner feed it between
// frames; game code reads it during frames.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

// back: the back/escape key; fire, zoom, reload, crouch: the first-person controls; pause: the
// pad's Start (pauses a level); weapon1 … weapon3: take that weapon; weapon_next,
// weapon_previous: the next or the previous weapon (the wheel, the pad's shoulders); up, down,
// left, right, accept: moving the menus' focus and pressing the focused button (arrows, D-pad,
// left stick; Enter, the pad's A).
enum class Key { back, fire, zoom, reload, crouch, pause, weapon1, weapon2, weapon3, weapon_next, weapon_previous, up, down, left, right, accept, count };

// The names scenarios and key bindings give the keys, in the order of Key.
inline constexpr std::array<std::string_view, static_cast<std::size_t>(Key::count)> key_names{
    "back", "fire", "zoom", "reload", "crouch", "pause", "weapon1", "weapon2", "weapon3", "weapon_next", "weapon_previous",
    "up", "down", "left", "right", "accept"};

// The key a scenario or a key binding names ("back", "fire", ...), or Key::count for none.
inline Key key_named(std::string_view name) {
    for (std::size_t i = 0; i < key_names.size(); ++i)
        if (key_names[i] == name) return static_cast<Key>(i);
    return Key::count;
}

class Input {
public:
    // A held on-screen button gives the axis its value (the latest hold of that axis wins);
    // otherwise the keyboard or pad value counts.
    float axis(std::string_view name) const {
        for (auto it = holds_.rbegin(); it != holds_.rend(); ++it)
            if (it->axis == name) return it->value;
        for (const auto& [axis_name, value] : axes_)
            if (axis_name == name) return value;
        return 0.0f;
    }
    // The keyboard or pad value alone, whatever buttons are held.
    float device_axis(std::string_view name) const {
        for (const auto& [axis_name, value] : axes_)
            if (axis_name == name) return value;
        return 0.0f;
    }
    // An on-screen button (`owner`) holds the axis at `value` until released.
    void hold_axis(const void* owner, std::string_view name, float value) {
        release_axis(owner);
        holds_.push_back({owner, std::string(name), value});
    }
    void release_axis(const void* owner) {
        std::erase_if(holds_, [owner](const Hold& h) { return h.owner == owner; });
    }
    void set_axis(std::string_view name, float value) {
        for (auto& [axis_name, held] : axes_)
            if (axis_name == name) {
                held = value;
                return;
            }
        axes_.emplace_back(std::string(name), value);
    }

    bool key_held(Key key) const { return keys_[index(key)].held; }
    // True during the first frame after the key went down.
    bool key_pressed(Key key) const { return keys_[index(key)].pressed; }
    void set_key(Key key, bool down) {
        KeyState& k = keys_[index(key)];
        if (down && !k.held) k.pressed = true;
        k.held = down;
    }
    // Called at the end of every frame.
    void end_frame() {
        for (KeyState& k : keys_) k.pressed = false;
        pressed_code_ = 0;
        code_taken_ = false;
    }

    // The raw code of a key or pad button that went down before this frame (0: none), for
    // screens that bind a control to whatever the player presses next: a USB HID keyboard
    // usage (1...511), or pad_code_base + an SDL game-controller button number.
    static constexpr int pad_code_base = 1000;
    int pressed_code() const { return pressed_code_; }
    void set_pressed_code(int code) { pressed_code_ = code; }
    // The code for a screen that binds it: the keys pressed with it then press nothing else
    // this frame (key shortcuts and the menu focus leave them alone).
    int take_pressed_code() {
        if (pressed_code_ != 0) code_taken_ = true;
        return pressed_code_;
    }
    bool code_taken() const { return code_taken_; }

private:
    struct KeyState {
        bool held = false;
        bool pressed = false;
    };
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }

    struct Hold {
        const void* owner;
        std::string axis;
        float value;
    };

    std::vector<std::pair<std::string, float>> axes_;
    std::vector<Hold> holds_;  // in the order they were pressed
    std::array<KeyState, static_cast<std::size_t>(Key::count)> keys_{};
    int pressed_code_ = 0;
    bool code_taken_ = false;
};

}  // namespace rb
