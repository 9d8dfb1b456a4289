#pragma once
// Which key and which pad button drive each control, as the player bound them, and which are
// held now; beside them the fixed menu keys (arrows, D-pad and left stick move the focus, Enter
// and the pad's A press). W A S D steer and drive, Page Up and Down work the forks, Escape and
// the pad's B go back, and the pad's Back button goes back too, unless the player bound that key
// or button to another control.

#include <array>

#include "engine/input.h"
#include "game/state/PlayerSettings.h"

namespace rb {

class ControlBindings {
public:
    ControlBindings();

    // New bindings let go of everything held.
    void set(const std::array<int, control_count>& keys, const std::array<int, control_count>& pads);
    const std::array<int, control_count>& keys() const { return keys_; }
    const std::array<int, control_count>& pads() const { return pads_; }

    // A key (its USB HID usage, as SDL's scancodes number keys) went down or up; true when it
    // means something here.
    bool key(int code, bool down);
    // A game-controller button (SDL's number) went down or up.
    bool pad_button(int button, bool down);
    // The left stick [-1, 1], y up: past half way it moves the menu focus, once per push.
    void pad_stick(float x, float y);
    // A pad went away: nothing of the pads stays held.
    void release_pads();

    // The bound key or its fixed alternate.
    bool key_held(Control c) const { return key_held_[index(c)] || alt_held_[index(c)]; }
    bool pad_held(Control c) const { return pad_held_[index(c)]; }
    // up, down, left, right, accept: held by a key, the D-pad, the stick or the pad's A.
    bool menu_held(Key k) const;

private:
    static std::size_t index(Control c) { return static_cast<std::size_t>(c); }
    int bound(const std::array<int, control_count>& codes, int code) const;

    std::array<int, control_count> keys_;
    std::array<int, control_count> pads_;
    std::array<bool, control_count> key_held_{};
    std::array<bool, control_count> pad_held_{};
    // The fixed keys' own held state, so a bound key and its alternate do not let go of each other.
    std::array<bool, control_count> alt_held_{};
    std::array<bool, 5> menu_keys_{};   // up, down, left, right, accept by keyboard
    std::array<bool, 5> menu_pad_{};    // by D-pad and A
    std::array<bool, 4> menu_stick_{};  // up, down, left, right by the stick
};

}  // namespace rb
