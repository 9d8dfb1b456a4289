#pragma once
// The game's sound: the clips of the scenes folder and the voices playing now. The engine keeps
// the timeline (which clip plays where, at what volume and pitch); a front end's mixer turns the
// voices into sound. Reached as game().audio().
//
// For the mixer (the desktop front end):
// - voices() is a fixed array of max_voices slots that never moves or grows. A slot with id 0 is
//   free; every start of a clip takes a free slot under a new id, so a changed id in a slot is
//   a new sound that starts at the beginning of its clip. Ids are never reused.
// - Read it on the main thread between frames (Game::frame), copying what the audio callback
//   needs under the device lock; the engine changes it only inside frames and the operations of
//   AudioSource.
// - A voice plays voice.clip->samples (16-bit, interleaved, clip->sample_rate) from `position`
//   seconds of the clip, advancing pitch x real time, wrapping when `loop` is set; the engine
//   advances `position` the same way every frame, so a mixer may also follow it.
// - Output = sample x voice.volume x listener_volume(); a spatial voice is also attenuated and
//   panned by world_position against the listener (the drawing camera).
// - Nothing here allocates after the game starts.

#include <array>
#include <cstdint>
#include <span>

#include <glm/vec3.hpp>

#include "engine/audio/clip_library.h"
#include "engine/ref.h"

namespace rb {

class AudioSource;
class Game;

struct Voice {
    std::uint64_t id = 0;  // 0: a free slot
    const AudioClip* clip = nullptr;
    double position = 0.0;  // [s into the clip]
    float volume = 1.0f;    // the source's volume, without the listener volume
    float pitch = 1.0f;     // <= 0 stands still (plays until stopped)
    bool loop = false;
    bool spatial = false;
    glm::vec3 world_position{0.0f};  // of the source's entity, refreshed every frame
};

class Audio {
public:
    // Enough for the play scene's horde: a level's creatures keep two footstep sources and an
    // attack source each sounding at once.
    static constexpr std::size_t max_voices = 256;

    Audio(Game& game, const ClipLibrary& clips) : game_(game), clips_(clips) {}

    const ClipLibrary& clips() const { return clips_; }
    std::span<const Voice, max_voices> voices() const { return voices_; }
    // The game's listener volume [0, 1], which scales every voice.
    float listener_volume() const;

    // Starts `clip` for `source`; the new voice's id, or 0 when every slot is taken. The first
    // sound skipped for that is reported; later ones are only counted, so a crowd that outgrows
    // the voices does not write a line per footstep.
    std::uint64_t start(const AudioClip& clip, AudioSource& source, bool loop);
    void stop(std::uint64_t id);
    bool playing(std::uint64_t id) const;
    // Sounds not started because every voice was taken, since the game began.
    std::uint64_t skipped() const { return skipped_; }

    // Once a frame, after the clock: voices advance by `real_dt` x pitch, pick up their
    // source's volume, pitch and position, and ones past the end of their clip end.
    void step(float real_dt);

private:
    Voice* find(std::uint64_t id);
    const Voice* find(std::uint64_t id) const;

    Game& game_;
    const ClipLibrary& clips_;
    std::array<Voice, max_voices> voices_{};
    std::array<Ref<AudioSource>, max_voices> sources_{};
    std::uint64_t next_serial_ = 1;
    std::uint64_t skipped_ = 0;
};

}  // namespace rb
