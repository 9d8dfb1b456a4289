/*
 * Turns engine voices into per-ear gains and clip steps, then resamples them and adds them into
 * interleaved stereo. Slot i of the mixer follows slot i of the engine, while the mixing pass
 * advances each slot's clip position by itself. The two functions share only the MixVoices array
 * and take no lock, so the caller must keep them from running at once on the same array.
 */
#include "app/desktop/audio_mix.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace rb {

void follow_voices(std::span<const Voice, Audio::max_voices> voices, float listener_volume, const Listener& listener,
                   int output_rate, MixVoices& mix, const Volumes& volumes) {
    for (std::size_t i = 0; i < voices.size(); ++i) {
        const Voice& v = voices[i];
        MixVoice& m = mix[i];
        if (v.id == 0 || !v.clip || v.clip->sample_rate <= 0 || v.clip->channels <= 0) {
            m = MixVoice{};
            continue;
        }
        if (m.id != v.id) {
            m = MixVoice{};
            m.id = v.id;
            m.clip = v.clip;
            // The engine's position is in seconds: 0.5 s into a 44100 Hz clip starts at frame
            // 22050.
            m.frame = v.position * v.clip->sample_rate;
        }
        m.loop = v.loop;
        // Pitch and rate conversion share one factor: a 24000 Hz clip at pitch 1 on a 48000 Hz
        // device steps 0.5 clip frames per output frame.
        m.step = std::max(v.pitch, 0.0f) * v.clip->sample_rate / static_cast<double>(output_rate);
        float gain = std::clamp(v.volume, 0.0f, 1.0f) * std::clamp(listener_volume, 0.0f, 1.0f) *
                     std::clamp(volumes.master, 0.0f, 1.0f) * (v.loop ? 1.0f : std::clamp(volumes.effects, 0.0f, 1.0f));
        float pan = 0.0f;
        if (v.spatial && listener.present) {
            const glm::vec3 to = v.world_position - listener.position;
            const float distance = glm::length(to);
            // Falls linearly between the two distances: at 62, (120 - 62) / 116 halves the gain.
            gain *= std::clamp((spatial_far - distance) / (spatial_far - spatial_near), 0.0f, 1.0f);
            // A source almost on the listener has no usable direction; it stays centred, and the
            // division by zero is avoided.
            if (distance > 1e-3f) pan = std::clamp(glm::dot(to / distance, listener.right), -1.0f, 1.0f);
        }
        // Equal power across the ears: a centred voice is as loud as a panned one.
        const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
        // The factor √2 brings a centred voice to gain 1 in both ears; panned hard right it gets
        // about 0 and 1.414.
        m.left = gain * std::cos(angle) * 1.41421356f;
        m.right = gain * std::sin(angle) * 1.41421356f;
    }
}

void mix(MixVoices& voices, float* out, std::size_t frames) {
    for (MixVoice& m : voices) {
        if (m.id == 0 || !m.clip) continue;
        const AudioClip& clip = *m.clip;
        const auto length = static_cast<double>(clip.frames());
        const std::size_t channels = static_cast<std::size_t>(clip.channels);
        if (length < 1) {
            m.id = 0;
            continue;
        }
        for (std::size_t f = 0; f < frames; ++f) {
            if (m.frame >= length) {
                if (!m.loop || m.step <= 0) {
                    m.id = 0;
                    break;
                }
                // A step can be longer than the whole clip, so the remainder is taken rather than
                // one length subtracted.
                m.frame = std::fmod(m.frame, length);
            }
            const auto i0 = static_cast<std::size_t>(m.frame);
            // The interpolation partner of the last frame is the first one in a loop, otherwise
            // the last frame itself, so nothing is read past the end.
            const std::size_t i1 = i0 + 1 < clip.frames() ? i0 + 1 : (m.loop ? 0 : i0);
            const float t = static_cast<float>(m.frame - static_cast<double>(i0));
            // A mono clip feeds its one channel to both ears.
            auto sample = [&](std::size_t frame, std::size_t channel) {
                return static_cast<float>(clip.samples[frame * channels + std::min(channel, channels - 1)]) / 32768.0f;
            };
            const float l = sample(i0, 0) + (sample(i1, 0) - sample(i0, 0)) * t;
            const float r = sample(i0, 1) + (sample(i1, 1) - sample(i0, 1)) * t;
            out[2 * f] += l * m.left;
            out[2 * f + 1] += r * m.right;
            m.frame += m.step;
        }
    }
}

}  // namespace rb
