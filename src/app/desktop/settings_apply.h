#pragma once
// Carries the player's stored settings out in the window: volumes to the sound output, full
// screen, size and vsync to the window, bindings to the input mapper, the graphics quality to
// the particles. Between frames it looks at the store only when some value was written since
// (Prefs::writes), so the settings screen takes effect the frame after a press and no frame
// reads the store for nothing.

#include <cstdint>

#include "game/state/PlayerSettings.h"

namespace rb {

class AudioOutput;
class Game;
class InputMapper;
class Window;

class SettingsApply {
public:
    // `window_from_command_line`: the command line set the window (--fullscreen, --size,
    // --no-vsync), so the stored window settings wait until the player changes one.
    explicit SettingsApply(bool window_from_command_line) : keep_window_(window_from_command_line) {}

    // After every frame.
    void follow(Game& game, Window& window, AudioOutput* audio, InputMapper& mapper);
    const PlayerSettings& applied() const { return applied_; }

private:
    PlayerSettings applied_;
    std::uint64_t seen_writes_ = 0;
    const Game* game_ = nullptr;
    bool keep_window_;
};

}  // namespace rb
