#include "app/desktop/input_mapper.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>


namespace rb {

namespace {

constexpr float dead_zone = 0.2f;
// "Mouse X"/"Mouse Y" per pixel of motion.
constexpr float mouse_axis_per_pixel = 0.1f;
// Wheel notches kept for the weapon switch: a fast roll does not queue a long train of switches.
constexpr int max_wheel_notches = 3;

// Maps a raw axis to -1..1 with the dead zone cut out and the rest stretched, so the value grows
// from 0 at the zone's edge instead of jumping to 0.2. A raw 16384 is about 0.5 and gives (0.5 -
// 0.2) / 0.8 = 0.375.
float stick(Sint16 raw) {
    // Sint16 reaches -32768, which would come out just below -1 without the clamp.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    if (std::fabs(v) < dead_zone) return 0.0f;
    return std::copysign((std::fabs(v) - dead_zone) / (1.0f - dead_zone), v);
}

}  // namespace

InputMapper::InputMapper() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_pad(i);
}

InputMapper::~InputMapper() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

// Opened controllers belong to `pads_`, which closes them on removal or in the destructor. A
// joystick without a game controller mapping, or one that fails to open, is skipped.
void InputMapper::open_pad(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(device_index)) pads_.push_back(pad);
}

void InputMapper::handle(const SDL_Event& e, int width, int height) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool pressed = e.type == SDL_KEYDOWN;
            const int code = static_cast<int>(e.key.keysym.scancode);
            if (pressed && !e.key.repeat) pressed_code_ = code;
            if (!bindings_.key(code, pressed)) return;
            last_ = Device::keyboard;
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouse_at_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
            mouse_delta_ += glm::vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
            mouse_at_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (pressed != mouse_down_) changes_.push_back({Pointers::mouse, mouse_at_, pressed});
                mouse_down_ = pressed;
                fire_ = pressed && !(screen_claims_ && screen_claims_(mouse_at_));
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                zoom_ = pressed;
            }
            last_ = Device::keyboard;
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Rolling toward the player (down) takes the next weapon, away the previous one.
            const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
            wheel_ = std::clamp(wheel_ + notches, -max_wheel_notches, max_wheel_notches);
            last_ = Device::keyboard;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touches SDL makes up from the mouse (a platform's hint) are the mouse's already.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const glm::vec2 at(e.tfinger.x * static_cast<float>(width), e.tfinger.y * static_cast<float>(height));
            const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
            auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
            // The lift is kept with the place it happened, so the widgets see the release there
            // even though the finger itself is forgotten now.
            if (e.type == SDL_FINGERUP) {
                if (it != fingers_.end()) {
                    fingers_.erase(it);
                    changes_.push_back({id, at, false});
                }
            } else if (it != fingers_.end()) {
                it->at = at;
            } else {
                fingers_.push_back({id, at});
                changes_.push_back({id, at, true});
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: open_pad(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            SDL_GameController* gone = SDL_GameControllerFromInstanceID(e.cdevice.which);
            if (auto it = std::find(pads_.begin(), pads_.end(), gone); it != pads_.end()) {
                SDL_GameControllerClose(*it);
                pads_.erase(it);
            }
            pad_x_ = pad_y_ = pad_throttle_ = pad_brake_ = 0;
            bindings_.release_pads();
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const float v = stick(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    pad_x_ = v;
                    bindings_.pad_stick(pad_x_, pad_y_);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    pad_y_ = -v;
                    bindings_.pad_stick(pad_x_, pad_y_);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: pad_throttle_ = std::max(v, 0.0f); break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: pad_brake_ = std::max(v, 0.0f); break;
                default: return;
            }
            if (v != 0.0f) last_ = Device::pad;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (pressed) pressed_code_ = Input::pad_code_base + e.cbutton.button;
            if (!bindings_.pad_button(e.cbutton.button, pressed)) return;
            last_ = Device::pad;
            break;
        }
        default: break;
    }
}

void InputMapper::script_pointer(const glm::vec2& at, bool down) {
    if (!scripted_) script_down_ = false;
    scripted_ = true;
    if (down != script_down_) script_changes_.push_back({Pointers::scripted, at, down});
    script_at_ = at;
    script_down_ = down;
}

void InputMapper::release_script_pointer() {
    scripted_ = false;
    script_changes_.clear();
}

bool InputMapper::is_down(std::int64_t id) const {
    if (id == Pointers::mouse) return mouse_down_;
    if (id == Pointers::scripted) return scripted_ && script_down_;
    return std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
}

void InputMapper::refresh_pointers() {
    pointers_.held.clear();
    pointers_.changes.clear();
    if (scripted_) {
        // A script's pointer replaces the devices: what they did meanwhile is dropped.
        changes_.clear();
        pointers_.primary = script_at_;
        pointers_.primary_down = script_down_;
        if (script_down_) pointers_.held.push_back(script_at_);
        pointers_.changes.swap(script_changes_);
    } else {
        script_changes_.clear();
        // The mouse is the primary pointer while it is down or no finger is; touches SDL also
        // reports as the mouse are left out in `handle`, so each finger counts once.
        pointers_.primary = mouse_at_;
        pointers_.primary_down = mouse_down_;
        if (mouse_down_) pointers_.held.push_back(mouse_at_);
        for (const Finger& f : fingers_) pointers_.held.push_back(f.at);
        if (!fingers_.empty() && !mouse_down_) {
            pointers_.primary = fingers_.front().at;
            pointers_.primary_down = true;
        }
        pointers_.changes.swap(changes_);
    }
    // A press already let go of holds what it touched for this one frame.
    for (const Pointers::Change& c : pointers_.changes)
        if (c.down && !is_down(c.id)) pointers_.held.push_back(c.at);
}

DeviceInput InputMapper::read() {
    refresh_pointers();
    const auto key = [this](Control c) { return bindings_.key_held(c) ? 1.0f : 0.0f; };
    const auto button = [this](Control c) { return bindings_.pad_held(c) ? 1.0f : 0.0f; };
    const float keys_x = key(Control::steer_right) - key(Control::steer_left);
    const float keys_y = key(Control::throttle) - key(Control::brake);
    // The stick steers; the bound buttons when it rests.
    const float pad_steer = pad_x_ != 0.0f ? pad_x_ : button(Control::steer_right) - button(Control::steer_left);
    // The triggers (or the bound buttons) drive when pressed; otherwise the stick's forward and back do.
    const float pad_throttle = std::max(pad_throttle_, button(Control::throttle));
    const float pad_brake = std::max(pad_brake_, button(Control::brake));
    const float pad_drive = pad_throttle != 0.0f || pad_brake != 0.0f ? pad_throttle - pad_brake : pad_y_;
    const bool pad = last_ == Device::pad;
    const float lift = pad ? button(Control::lift_up) - button(Control::lift_down) : key(Control::lift_up) - key(Control::lift_down);
    DeviceInput in;
    const bool jump = pad ? bindings_.pad_held(Control::jump) : bindings_.key_held(Control::jump);
    in.axes = {pad ? pad_steer : keys_x, pad ? pad_drive : keys_y, jump ? 1.0f : 0.0f,
               mouse_delta_.x * mouse_axis_per_pixel, -mouse_delta_.y * mouse_axis_per_pixel, lift};
    mouse_delta_ = glm::vec2(0.0f);
    // A wheel notch is a press of one read and a release in the next, so that notches in
    // successive frames each count.
    bool wheel_next = false, wheel_previous = false;
    if (wheel_pressed_) {
        wheel_pressed_ = false;
    } else if (wheel_ != 0) {
        wheel_next = wheel_ > 0;
        wheel_previous = wheel_ < 0;
        wheel_ += wheel_next ? -1 : 1;
        wheel_pressed_ = true;
    }
    const auto held = [this](Control c) { return bindings_.key_held(c) || bindings_.pad_held(c); };
    in.keys = {held(Control::back),
               fire_,
               zoom_,
               held(Control::reload),
               held(Control::crouch),
               held(Control::pause),
               held(Control::weapon1),
               held(Control::weapon2),
               held(Control::weapon3),
               held(Control::weapon_next) || wheel_next,
               held(Control::weapon_previous) || wheel_previous,
               bindings_.menu_held(Key::up),
               bindings_.menu_held(Key::down),
               bindings_.menu_held(Key::left),
               bindings_.menu_held(Key::right),
               bindings_.menu_held(Key::accept)};
    in.pressed_code = pressed_code_;
    pressed_code_ = 0;
    return in;
}

}  // namespace rb
