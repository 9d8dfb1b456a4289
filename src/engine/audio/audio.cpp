/*
 * Keeps a fixed pool of voices in step with the sources that started them. A start claims the
 * first free slot and hands out an id; later calls find the voice by that id, and the step moves
 * it along until its clip ends. Voice and source share a slot index, so both arrays are filled and
 * cleared together.
 */
#include "engine/audio/audio.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/entity.h"
#include "engine/game.h"

namespace rb {

float Audio::listener_volume() const { return game_.listener_volume(); }

Voice* Audio::find(std::uint32_t id) {
    // Free slots carry id 0, so without this test a search for 0 would return one of them.
    if (id == 0) return nullptr;
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const Voice* Audio::find(std::uint32_t id) const { return const_cast<Audio*>(this)->find(id); }

std::uint32_t Audio::start(const AudioClip& clip, AudioSource& source, bool loop) {
    for (std::size_t i = 0; i < max_voices; ++i) {
        Voice& v = voices_[i];
        if (v.id != 0) continue;
        v.id = next_id_++;
        if (next_id_ == 0) next_id_ = 1;  // ids wrap past 0, which means a free slot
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
    game_.log().warning("sound: all " + std::to_string(max_voices) + " voices are playing; " + clip.name + " was not started");
    return 0;
}

void Audio::stop(std::uint32_t id) {
    if (Voice* v = find(id)) {
        // The voice's offset in the array is also its source's slot.
        sources_[static_cast<std::size_t>(v - voices_.data())] = nullptr;
        *v = Voice{};
    }
}

bool Audio::playing(std::uint32_t id) const { return find(id) != nullptr; }

void Audio::step(float real_dt) {
    for (std::size_t i = 0; i < max_voices; ++i) {
        Voice& v = voices_[i];
        if (v.id == 0) continue;
        // With no source left, the voice plays on with its last values.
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
        // Keeps the overshoot: in a 2 s loop, 2.4 becomes 0.4. A zero length ends the voice, since
        // fmod by 0 gives NaN.
        if (v.loop && length > 0.0) {
            v.position = std::fmod(v.position, length);
        } else {
            sources_[i] = nullptr;
            v = Voice{};
        }
    }
}

}  // namespace rb
