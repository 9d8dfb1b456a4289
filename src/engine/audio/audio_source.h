#pragma once
// A sound source on an entity. `clip` names sounds/NAME.wav in the scenes folder (checked when
// the scene is read). play() starts the clip (again from its start); play_once() plays another
// clip over it; a sound plays for its clip's length / pitch, or until stopped when looping.
// Switching the source or its entity off stops it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/registry.h"

namespace rb {

class AudioSource : public Component {
public:
    std::string clip;  // empty: none (play_once still plays)
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    // Starts the clip every time the source is switched on, its first wake included.
    bool play_on_wake = false;
    bool spatial = false;

    void play();
    // Plays `clip_name` once, beside whatever the source plays; `loop` does not apply.
    void play_once(std::string_view clip_name);
    // Ends every sound of the source.
    void stop();
    bool is_playing() const;

    void on_enable() override;
    void on_disable() override;

    static void describe(Describe<AudioSource>& d);
    void check(SceneCheck& check) const;

private:
    bool can_play(std::string_view what) const;
    bool stop_all();

    static constexpr std::size_t max_once = 8;
    std::uint64_t voice_ = 0;
    std::array<std::uint64_t, max_once> once_{};  // the latest one-shots, oldest replaced first
    std::size_t next_once_ = 0;
};

}  // namespace rb
