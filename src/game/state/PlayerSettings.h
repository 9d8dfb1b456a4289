#pragma once
// The player's settings, kept in the preference store beside progress and the sound switch:
// one store, written and committed value by value, moved aside when damaged, and ":memory:" for
// tests and scenarios. Every value is an int32 under its own key; a stored value outside its
// range (a tampered or older save) is reported and replaced by its default, in the store too.
//
// Controls are stored as codes: a keyboard key as its USB HID usage (the same number on every
// platform and layout), a pad button as Input::pad_code_base + its game-controller button, 0
// for none (the pad takes no weapon by number and drives with its triggers).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rb {

class Log;
class Prefs;

// Every control a player can bind, in the order the settings screen lists them.
enum class Control {
    steer_left,
    steer_right,
    throttle,
    brake,
    jump,
    pause,
    back,
    reload,
    crouch,
    weapon1,
    weapon2,
    weapon3,
    weapon_next,
    weapon_previous,
    lift_up,
    lift_down,
    count
};
inline constexpr std::size_t control_count = static_cast<std::size_t>(Control::count);

struct WindowSize {
    int width;
    int height;
};

struct PlayerSettings {
    static constexpr std::array<WindowSize, 4> window_sizes{{{1024, 576}, {1280, 720}, {1600, 900}, {1920, 1080}}};
    static constexpr int volume_step = 10;

    int master_volume = 100;   // [%, 0...100]: every sound
    int effects_volume = 100;  // [%, 0...100]: every sound that does not loop (music and engines do)
    bool fullscreen = false;
    int window_size = 1;  // index into window_sizes
    bool vsync = true;
    int quality = 2;          // 0 low, 1 medium, 2 high: how much the effects and shadows draw
    int controls_layout = 0;  // the driving controls (the stored Key_UI): 0 buttons, 1 steering wheel
    std::array<int, control_count> keys = default_keys();
    std::array<int, control_count> pads = default_pads();

    static std::array<int, control_count> default_keys();
    static std::array<int, control_count> default_pads();

    // Every setting from the store; each bad value is reported on `log` (key, value, default)
    // and its default stored instead.
    static PlayerSettings read(Prefs& prefs, const Log& log);

    // Each writes one setting (clamped or wrapped into its range) and commits it.
    static void store_volume(Prefs& prefs, bool effects, int percent);
    static void store_fullscreen(Prefs& prefs, bool on);
    static void store_window_size(Prefs& prefs, int index);
    static void store_vsync(Prefs& prefs, bool on);
    static void store_quality(Prefs& prefs, int quality);
    static void store_controls_layout(Prefs& prefs, int layout);
    // Binds `code` (a key or a pad button) to `control`. A control that had the code before
    // takes the one `control` gives up, so no code ever drives two controls. False for a code
    // that is neither a key nor a pad button.
    static bool bind(Prefs& prefs, Control control, int code);
    // Every control back to its default key and pad button.
    static void reset_controls(Prefs& prefs);

    static bool is_key_code(int code) { return code >= 4 && code <= 231; }
    static bool is_pad_code(int code);
};

// The stored keys. The driving controls layout is the existing Key_UI (StringKeys).
namespace setting_keys {
inline constexpr std::string_view master_volume = "Settings_MasterVolume";
inline constexpr std::string_view effects_volume = "Settings_EffectsVolume";
inline constexpr std::string_view fullscreen = "Settings_Fullscreen";
inline constexpr std::string_view window_size = "Settings_WindowSize";
inline constexpr std::string_view vsync = "Settings_Vsync";
inline constexpr std::string_view quality = "Settings_Quality";
}  // namespace setting_keys
// "Bind_Key_SteerLeft", "Bind_Pad_SteerLeft", ...
std::string control_key(Control control, bool pad);
// What the settings screen calls a control ("Steer left") and a code ("Left", "Pad A").
std::string_view control_name(Control control);
std::string code_name(int code);

}  // namespace rb
