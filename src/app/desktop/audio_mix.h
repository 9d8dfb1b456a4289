#pragma once
// The sound mixer's arithmetic, apart from the sound device so it can be tested: the engine's
// voices become mixer voices (gains per ear, a step through the clip per output frame), and
// mix() adds them into a stereo float buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/vec3.hpp>

#include "engine/audio/audio.h"

namespace rb {

struct Listener {
    bool present = false;  // without one (no camera) spatial voices play as plain ones
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
};

// Spatial voices are at full volume within this distance and silent beyond the far one.
constexpr float spatial_near = 4.0f;
constexpr float spatial_far = 120.0f;

struct MixVoice {
    std::uint64_t id = 0;  // the engine voice it plays; 0: silent slot
    const AudioClip* clip = nullptr;
    double frame = 0.0;  // position in the clip, in clip frames
    double step = 1.0;   // clip frames per output frame
    float left = 0.0f, right = 0.0f;  // gains
    bool loop = false;
};

using MixVoices = std::array<MixVoice, Audio::max_voices>;

// The player's volumes [0, 1], over the game's listener volume (the sound switch): master
// scales every voice, effects every voice that does not loop (music and engine hums loop).
struct Volumes {
    float master = 1.0f;
    float effects = 1.0f;
};

// Brings the mixer voices up to the engine's: a new id starts at the engine's position, a known
// one keeps its own (so playback never jumps) and takes the new volume, pitch and place.
void follow_voices(std::span<const Voice, Audio::max_voices> voices, float listener_volume, const Listener& listener,
                   int output_rate, MixVoices& mix, const Volumes& volumes = {});

// Adds every voice into `out` (interleaved stereo, `frames` frames; not cleared first) and
// advances them; a voice that reaches the end of a clip that does not loop falls silent.
void mix(MixVoices& voices, float* out, std::size_t frames);

}  // namespace rb
