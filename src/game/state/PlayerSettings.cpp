/*
 * Translates between the preference store's integers and the player's settings. Reading passes
 * each value through a range check that repairs the store as it goes, while the static store
 * functions bring a value into range before writing it. Those functions change no PlayerSettings
 * object, so a caller sees their effect through a new read. Key and pad bindings are two separate
 * sets with one stored entry per control, and the tables here are indexed by the order of the
 * Control enum.
 */
#include "game/state/PlayerSettings.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/state/StringKeys.h"

namespace rb {

namespace {

// USB HID keyboard usages.
constexpr int hid_a = 4, hid_c = 6, hid_e = 8, hid_p = 19, hid_q = 20, hid_r = 21, hid_1 = 30, hid_space = 44, hid_escape = 41;
constexpr int hid_right = 79, hid_left = 80, hid_down = 81, hid_up = 82;
// Game-controller buttons, as SDL numbers them.
constexpr int pad_a = 0, pad_b = 1, pad_x = 2, pad_y = 3, pad_start = 6, pad_left_shoulder = 9, pad_right_shoulder = 10,
              pad_dpad_up = 11, pad_dpad_down = 12, pad_dpad_left = 13, pad_dpad_right = 14, pad_last = 20;

// One entry per Control, in enum order. A missing entry would still compile and leave an empty
// name at the end, so extend this table and control_ids together with the enum.
constexpr std::array<std::string_view, control_count> control_names{
    "Steer left", "Steer right", "Drive", "Brake", "Jump", "Pause", "Back", "Reload", "Crouch",
    "Knife", "Shotgun", "Rifle", "Next weapon", "Previous weapon", "Lift up", "Lift down"};
// These become part of the stored preference keys. Renaming one makes the player's saved binding
// unreachable, and the control falls back to its default.
constexpr std::array<std::string_view, control_count> control_ids{
    "SteerLeft", "SteerRight", "Throttle", "Brake", "Jump", "Pause", "Back", "Reload", "Crouch",
    "Weapon1", "Weapon2", "Weapon3", "WeaponNext", "WeaponPrevious", "LiftUp", "LiftDown"};
// Indexed by button number, so the position of each name matters: entry 9 is "Left shoulder",
// matching pad_left_shoulder.
constexpr std::array<std::string_view, pad_last + 1> pad_names{
    "A", "B", "X", "Y", "Back", "Guide", "Start", "Left stick", "Right stick", "Left shoulder", "Right shoulder",
    "D-pad up", "D-pad down", "D-pad left", "D-pad right", "Misc", "Paddle 1", "Paddle 2", "Paddle 3", "Paddle 4", "Touchpad"};

// One stored value: in range, or reported and replaced by its default.
int checked(Prefs& prefs, const Log& log, std::string_view key, int fallback, bool (*valid)(int)) {
    // A key that was never stored yields the fallback, which passes the check, so a fresh store
    // causes neither a warning nor a write.
    const int value = prefs.get_int(key, fallback);
    if (valid(value)) return value;
    log.warning("setting " + std::string(key) + " = " + std::to_string(value) + " is out of range; using its default " +
                std::to_string(fallback));
    // Repairing the store means the same bad value is not reported again at the next read.
    prefs.set_int(key, fallback);
    return fallback;
}

bool percent(int v) { return v >= 0 && v <= 100; }
bool flag(int v) { return v == 0 || v == 1; }
bool size_index(int v) { return v >= 0 && v < static_cast<int>(PlayerSettings::window_sizes.size()); }
bool quality_level(int v) { return v >= 0 && v <= 2; }
// 0 is accepted here although is_key_code refuses it, because a control may have no key at all.
bool key_code(int v) { return v == 0 || PlayerSettings::is_key_code(v); }
bool pad_code(int v) { return v == 0 || PlayerSettings::is_pad_code(v); }

}  // namespace

// Listed in Control order. The two zeros leave next and previous weapon without a key.
std::array<int, control_count> PlayerSettings::default_keys() {
    // The wheel changes weapons too; E and Q raise and lower a fork lift's forks.
    return {hid_left, hid_right, hid_up, hid_down, hid_space, hid_p, hid_escape, hid_r, hid_c, hid_1, hid_1 + 1, hid_1 + 2, 0, 0, hid_e, hid_q};
}

// Also in Control order: the zeros stand for throttle, brake and the three numbered weapons.
std::array<int, control_count> PlayerSettings::default_pads() {
    constexpr int b = Input::pad_code_base;
    // The triggers and the stick drive; the D-pad's up and down work the forks.
    return {b + pad_dpad_left, b + pad_dpad_right, 0, 0, b + pad_a, b + pad_start, b + pad_b, b + pad_x, b + pad_y, 0, 0, 0,
            b + pad_right_shoulder, b + pad_left_shoulder, b + pad_dpad_up, b + pad_dpad_down};
}

// Covers button numbers 0 to pad_last inclusive, which keeps code_name's lookup inside pad_names.
bool PlayerSettings::is_pad_code(int code) { return code >= Input::pad_code_base && code <= Input::pad_code_base + pad_last; }

// Control::count is not a valid argument here or in control_name, since the tables have no entry
// for it.
std::string control_key(Control control, bool pad) {
    return std::string(pad ? "Bind_Pad_" : "Bind_Key_") + std::string(control_ids[static_cast<std::size_t>(control)]);
}

std::string_view control_name(Control control) { return control_names[static_cast<std::size_t>(control)]; }

// Runs of consecutive codes are computed and the rest are looked up: 8 gives 'A' + 4 = "E", 31
// gives "2" and 69 gives "F12". The digit 0 needs its own case because its code, 39, follows that
// of 9. A code without a name still gets a readable text, such as "Key 100".
std::string code_name(int code) {
    if (code == 0) return "none";
    if (PlayerSettings::is_pad_code(code)) return "Pad " + std::string(pad_names[static_cast<std::size_t>(code - Input::pad_code_base)]);
    if (code >= hid_a && code < hid_a + 26) return std::string(1, static_cast<char>('A' + (code - hid_a)));
    if (code >= 30 && code <= 38) return std::string(1, static_cast<char>('1' + (code - 30)));
    if (code >= 58 && code <= 69) return "F" + std::to_string(code - 57);
    switch (code) {
        case 39: return "0";
        case 40: return "Enter";
        case hid_escape: return "Escape";
        case 42: return "Backspace";
        case 43: return "Tab";
        case hid_space: return "Space";
        case 73: return "Insert";
        case 74: return "Home";
        case 75: return "Page up";
        case 76: return "Delete";
        case 77: return "End";
        case 78: return "Page down";
        case hid_right: return "Right";
        case hid_left: return "Left";
        case hid_down: return "Down";
        case hid_up: return "Up";
        case 224: return "Left Ctrl";
        case 225: return "Left Shift";
        case 226: return "Left Alt";
        case 228: return "Right Ctrl";
        case 229: return "Right Shift";
        case 230: return "Right Alt";
        default: return "Key " + std::to_string(code);
    }
}

// The fallbacks passed here repeat the member initialisers in the header; change both together, or
// a default-constructed PlayerSettings will differ from one read out of an empty store.
PlayerSettings PlayerSettings::read(Prefs& prefs, const Log& log) {
    PlayerSettings s;
    s.master_volume = checked(prefs, log, setting_keys::master_volume, 100, percent);
    s.effects_volume = checked(prefs, log, setting_keys::effects_volume, 100, percent);
    s.fullscreen = checked(prefs, log, setting_keys::fullscreen, 0, flag) == 1;
    s.window_size = checked(prefs, log, setting_keys::window_size, 1, size_index);
    s.vsync = checked(prefs, log, setting_keys::vsync, 1, flag) == 1;
    s.quality = checked(prefs, log, setting_keys::quality, 2, quality_level);
    s.controls_layout = checked(prefs, log, StringKeys::Key_UI, 0, flag);
    const auto keys = default_keys(), pads = default_pads();
    for (std::size_t i = 0; i < control_count; ++i) {
        // Each control is checked against its own default, so one bad binding does not reset the
        // others.
        s.keys[i] = checked(prefs, log, control_key(static_cast<Control>(i), false), keys[i], key_code);
        s.pads[i] = checked(prefs, log, control_key(static_cast<Control>(i), true), pads[i], pad_code);
    }
    return s;
}

void PlayerSettings::store_volume(Prefs& prefs, bool effects, int value) {
    prefs.set_int(effects ? setting_keys::effects_volume : setting_keys::master_volume, std::clamp(value, 0, 100));
}

void PlayerSettings::store_fullscreen(Prefs& prefs, bool on) { prefs.set_int(setting_keys::fullscreen, on ? 1 : 0); }

void PlayerSettings::store_window_size(Prefs& prefs, int index) {
    const int n = static_cast<int>(window_sizes.size());
    // The remainder takes the sign of the index, hence the added n: with four sizes, -1 becomes 3
    // and 4 becomes 0. Stepping past either end therefore wraps around.
    prefs.set_int(setting_keys::window_size, ((index % n) + n) % n);
}

void PlayerSettings::store_vsync(Prefs& prefs, bool on) { prefs.set_int(setting_keys::vsync, on ? 1 : 0); }

// Wraps like the window size: 3 becomes 0 and -1 becomes 2.
void PlayerSettings::store_quality(Prefs& prefs, int quality) { prefs.set_int(setting_keys::quality, ((quality % 3) + 3) % 3); }

// Any layout other than 1 is stored as 0, so the flag check in read accepts it.
void PlayerSettings::store_controls_layout(Prefs& prefs, int layout) { prefs.set_int(StringKeys::Key_UI, layout == 1 ? 1 : 0); }

// Swaps codes within one set only; binding a pad button leaves the keyboard alone. With the
// defaults, giving C (6) to jump hands jump's old Space (44) to crouch. If the control had no
// code, the previous holder ends up with 0, none. Code 0 itself is refused, so this cannot be used
// to clear a binding.
bool PlayerSettings::bind(Prefs& prefs, Control control, int code) {
    const bool pad = is_pad_code(code);
    if (!pad && !is_key_code(code)) return false;
    const auto defaults = pad ? default_pads() : default_keys();
    const auto index = static_cast<std::size_t>(control);
    const std::string key = control_key(control, pad);
    // Must be read before anything is written, as it is what the other control receives. The
    // default stands in for a binding never stored, here and in the loop, so untouched controls
    // take part in the swap.
    const int given_up = prefs.get_int(key, defaults[index]);
    for (std::size_t i = 0; i < control_count; ++i) {
        if (i == index) continue;
        const std::string other = control_key(static_cast<Control>(i), pad);
        if (prefs.get_int(other, defaults[i]) == code) prefs.set_int(other, given_up);
    }
    prefs.set_int(key, code);
    return true;
}

// Writes the defaults out as stored values for both sets; volume, display and layout settings stay
// as they are.
void PlayerSettings::reset_controls(Prefs& prefs) {
    const auto keys = default_keys(), pads = default_pads();
    for (std::size_t i = 0; i < control_count; ++i) {
        prefs.set_int(control_key(static_cast<Control>(i), false), keys[i]);
        prefs.set_int(control_key(static_cast<Control>(i), true), pads[i]);
    }
}

}  // namespace rb
