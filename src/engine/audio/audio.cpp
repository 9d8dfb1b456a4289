/*
 * Keeps the table of playing voices and ages it once a frame. start() fills the first free slot
 * and notes the requesting source at the same index of sources_; step() copies that source's
 * settings into the voice, advances it and frees the slot when the clip is over. Callers hold an
 * id, which stop() and playing() resolve through find(), so the id of an ended voice is harmless.
 */
#include "engine/audio/audio.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/entity.h"
#include "engine/game.h"

namespace rb {

float Audio::listener_volume() const { return game_.listener_volume(); }

// An id is a serial number times max_voices plus its slot, so a lookup is one comparison; the
// serial starts at 1 (id 0 is a free slot) and would take centuries of starts to wrap.
Voice* Audio::find(std::uint64_t id) {
    // Id 0 maps to slot 0, whose own id is 0 while it is free, so without this test a free slot
    // would count as found.
    if (id == 0) return nullptr;
    Voice& v = voices_[id % max_voices];
    return v.id == id ? &v : nullptr;
}

const Voice* Audio::find(std::uint64_t id) const { return const_cast<Audio*>(this)->find(id); }

std::uint64_t Audio::start(const AudioClip& clip, AudioSource& source, bool loop) {
    for (std::size_t i = 0; i < max_voices; ++i) {
        Voice& v = voices_[i];
        if (v.id != 0) continue;
        // With 256 slots, serial 3 in slot 5 gives 3 * 256 + 5 = 773, and 773 % 256 leads find()
        // back to slot 5.
        v.id = next_serial_++ * max_voices + i;
        v.clip = &clip;
        v.position = 0.0;
        v.volume = source.volume;
        v.pitch = source.pitch;
        v.loop = loop;
        v.spatial = source.spatial;
        v.world_position = source.transform().position();
        sources_[i] = &source;
        return v.id;
    }
    if (skipped_++ == 0)
        game_.log().warning("sound: all " + std::to_string(max_voices) + " voices are playing; " + clip.name +
                            " was not started (later sounds skipped for this are not reported)");
    return 0;
}

void Audio::stop(std::uint64_t id) {
    if (Voice* v = find(id)) {
        sources_[static_cast<std::size_t>(v - voices_.data())] = nullptr;
        *v = Voice{};
    }
}

bool Audio::playing(std::uint64_t id) const { return find(id) != nullptr; }

void Audio::step(float real_dt) {
    for (std::size_t i = 0; i < max_voices; ++i) {
        Voice& v = voices_[i];
        if (v.id == 0) continue;
        // When the reference yields null, the voice plays on with the settings copied last.
        if (const AudioSource* source = sources_[i].get()) {
            v.volume = source->volume;
            v.pitch = source->pitch;
            v.spatial = source->spatial;
            v.world_position = source->transform().position();
        }
        if (v.pitch <= 0.0f) continue;
        v.position += static_cast<double>(real_dt) * v.pitch;
        const double length = v.clip->length();
        if (v.position < length) continue;
        // The remainder keeps the overshoot: 2.1 s into a 2 s clip goes on at 0.1 s. A looping
        // clip of no length ends instead, as fmod by zero gives NaN.
        if (v.loop && length > 0.0) {
            v.position = std::fmod(v.position, length);
        } else {
            sources_[i] = nullptr;
            v = Voice{};
        }
    }
}

}  // namespace rb
