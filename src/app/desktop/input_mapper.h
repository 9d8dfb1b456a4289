#pragma once
// Keyboard, mouse, touch and game controllers to the engine's Input: the driving axes, the
// fork lift's "Lift", the back key, the first-person keys and the weapon switch. The device
// used last sets the axes; controllers may come and go while the game runs. The bindings are
// listed for players in `play_bindings` (app/play_options.h): keep the two together.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "app/desktop/control_bindings.h"
#include "app/desktop/pointers.h"
#include "engine/input.h"

union SDL_Event;
struct _SDL_GameController;

namespace rb {

// What the devices give the game for the next frame: the axes by name, the keys in Key order.
struct DeviceInput {
    static constexpr std::array<std::string_view, 6> axis_names{"Horizontal", "Vertical", "Jump", "Mouse X", "Mouse Y", "Lift"};
    std::array<float, axis_names.size()> axes{};
    std::array<bool, static_cast<std::size_t>(Key::count)> keys{};
    int pressed_code = 0;  // the key or pad button that went down last (Input::pressed_code)
};

class InputMapper {
public:
    InputMapper();
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    // Every SDL event of the frame passes here.
    void handle(const SDL_Event& event, int window_width, int window_height);
    // Before each game frame: the axes and keys, with the pointers gathered. The mouse's motion
    // and the pointers' presses and releases count once: they are spent by the read.
    DeviceInput read();
    // Gathers the pointers alone (scripted runs set the axes themselves); spends the presses and
    // releases as `read` does.
    void refresh_pointers();

    const Pointers& pointers() const { return pointers_; }
    // Scripted pointer input (tests): replaces the mouse until `release_script_pointer`.
    void script_pointer(const glm::vec2& at, bool down);
    void release_script_pointer();

    // The player's bindings, from the settings screen.
    ControlBindings& bindings() { return bindings_; }

    // Whether an on-screen control lies under a point (window units). A left press that goes
    // down on one belongs to it: the weapon's fire key stays up until the button is let go.
    // Asked once per press, when the press arrives.
    void set_screen_claims(std::function<bool(const glm::vec2&)> claims) { screen_claims_ = std::move(claims); }

private:
    enum class Device { keyboard, pad };
    struct Finger {
        std::int64_t id;
        glm::vec2 at;
    };
    void open_pad(int device_index);
    // Whether the pointer is down now, after the frame's events.
    bool is_down(std::int64_t id) const;

    Device last_ = Device::keyboard;
    bool fire_ = false, zoom_ = false;
    int wheel_ = 0;               // wheel notches not yet read: > 0 next weapon, < 0 previous
    bool wheel_pressed_ = false;  // the last read pressed a weapon key for a notch
    float pad_x_ = 0, pad_y_ = 0, pad_throttle_ = 0, pad_brake_ = 0;
    glm::vec2 mouse_delta_{0.0f};
    glm::vec2 mouse_at_{-1.0f};
    bool mouse_down_ = false;
    std::function<bool(const glm::vec2&)> screen_claims_;
    bool scripted_ = false;
    glm::vec2 script_at_{-1.0f};
    bool script_down_ = false;
    std::vector<Finger> fingers_;
    // Presses and releases since the last refresh; swapped with the pointers' own list, so
    // both keep their capacity and a frame allocates nothing.
    std::vector<Pointers::Change> changes_;
    std::vector<Pointers::Change> script_changes_;
    std::vector<_SDL_GameController*> pads_;
    Pointers pointers_;
    ControlBindings bindings_;
    int pressed_code_ = 0;
};

}  // namespace rb
