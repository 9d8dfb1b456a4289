/*
 * Keeps held flags for keys, pad buttons and the stick, in separate sets that the queries combine.
 * One press can feed two of them: the fixed menu flags, and a control found through the player's
 * bindings or, failing that, a fixed alternate. A release must take the same path as its press to
 * clear the same flag.
 */
#include "app/desktop/control_bindings.h"

#include <SDL.h>

namespace rb {

namespace {

// Past this the stick moves the focus; back under the lower mark it may move it again.
constexpr float stick_push = 0.5f, stick_release = 0.3f;

// Relies on Key listing up, down, left, right and accept in a row, the order of the menu arrays.
std::size_t menu_index(Key k) { return static_cast<std::size_t>(k) - static_cast<std::size_t>(Key::up); }

}  // namespace

ControlBindings::ControlBindings() : keys_(PlayerSettings::default_keys()), pads_(PlayerSettings::default_pads()) {}

void ControlBindings::set(const std::array<int, control_count>& keys, const std::array<int, control_count>& pads) {
    // Setting the same bindings again must not drop what the player is holding.
    if (keys == keys_ && pads == pads_) return;
    keys_ = keys;
    pads_ = pads;
    // After a rebind, the release of an old key would no longer find its control, which would stay
    // held. The menu flags do not depend on bindings and are kept.
    key_held_ = {};
    pad_held_ = {};
    alt_held_ = {};
}

int ControlBindings::bound(const std::array<int, control_count>& codes, int code) const {
    // 0 is "none" in the bindings, and SDL's unknown key.
    if (code == 0) return -1;
    // When two controls share a code, the first in Control order gets it.
    for (std::size_t i = 0; i < control_count; ++i)
        if (codes[i] == code) return static_cast<int>(i);
    return -1;
}

bool ControlBindings::key(int code, bool down) {
    bool used = false;
    switch (code) {
        case SDL_SCANCODE_UP: menu_keys_[0] = down; used = true; break;
        case SDL_SCANCODE_DOWN: menu_keys_[1] = down; used = true; break;
        case SDL_SCANCODE_LEFT: menu_keys_[2] = down; used = true; break;
        case SDL_SCANCODE_RIGHT: menu_keys_[3] = down; used = true; break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: menu_keys_[4] = down; used = true; break;
        default: break;
    }
    // A bound key returns before the alternates, so W bound to another control no longer drives
    // the throttle. The menu flag set above stands either way.
    if (const int c = bound(keys_, code); c >= 0) {
        key_held_[static_cast<std::size_t>(c)] = down;
        return true;
    }
    Control alternate = Control::count;
    switch (code) {
        case SDL_SCANCODE_A: alternate = Control::steer_left; break;
        case SDL_SCANCODE_D: alternate = Control::steer_right; break;
        case SDL_SCANCODE_W: alternate = Control::throttle; break;
        case SDL_SCANCODE_S: alternate = Control::brake; break;
        case SDL_SCANCODE_PAGEUP: alternate = Control::lift_up; break;
        case SDL_SCANCODE_PAGEDOWN: alternate = Control::lift_down; break;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: alternate = Control::back; break;
        default: break;
    }
    if (alternate == Control::count) return used;
    alt_held_[index(alternate)] = down;
    return true;
}

bool ControlBindings::pad_button(int button, bool down) {
    bool used = false;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: menu_pad_[0] = down; used = true; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: menu_pad_[1] = down; used = true; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: menu_pad_[2] = down; used = true; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: menu_pad_[3] = down; used = true; break;
        case SDL_CONTROLLER_BUTTON_A: menu_pad_[4] = down; used = true; break;
        default: break;
    }
    // Pad bindings hold the button number shifted by pad_code_base, so the raw SDL number is
    // shifted before the lookup.
    const int code = Input::pad_code_base + button;
    if (const int c = bound(pads_, code); c >= 0) {
        pad_held_[static_cast<std::size_t>(c)] = down;
        return true;
    }
    if (button == SDL_CONTROLLER_BUTTON_B || button == SDL_CONTROLLER_BUTTON_BACK) {
        pad_held_[index(Control::back)] = down;
        return true;
    }
    return used;
}

void ControlBindings::pad_stick(float x, float y) {
    // In the menu order up, down, left, right. A value between the two marks changes nothing:
    // after a push to 0.6, easing to 0.4 still counts as held, and 0.2 lets go.
    const float along[4] = {y, -y, -x, x};
    for (std::size_t i = 0; i < 4; ++i) {
        if (along[i] > stick_push) menu_stick_[i] = true;
        else if (along[i] < stick_release) menu_stick_[i] = false;
    }
}

void ControlBindings::release_pads() {
    // Keyboard flags stay, as those keys may still be down.
    pad_held_ = {};
    menu_pad_ = {};
    menu_stick_ = {};
}

bool ControlBindings::menu_held(Key k) const {
    // Must come before menu_index(), whose unsigned result would run past the arrays for other
    // keys.
    if (k < Key::up || k > Key::accept) return false;
    const std::size_t i = menu_index(k);
    // The stick has no accept flag, so index 4 must not reach its array.
    return menu_keys_[i] || menu_pad_[i] || (i < 4 && menu_stick_[i]);
}

}  // namespace rb
