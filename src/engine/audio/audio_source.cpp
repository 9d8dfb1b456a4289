/*
 * Plays clips by name for an entity through the game's voice table. A request passes can_play(),
 * looks up its clip, stops the voice whose id it is about to overwrite and then starts a new one.
 * The source's own clip keeps its id in voice_, while one-shots take turns in once_. stop(), which
 * on_disable() also calls, ends both kinds and sends one event if something was still sounding.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio.h"
#include "engine/entity.h"
#include "engine/game.h"

namespace rb {

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field<&AudioSource::clip>("clip");
    d.field<&AudioSource::volume>("volume");
    d.field<&AudioSource::pitch>("pitch");
    d.field<&AudioSource::loop>("loop");
    d.field<&AudioSource::play_on_wake>("play_on_wake");
    d.field<&AudioSource::spatial>("spatial");
    d.handler<&AudioSource::play>("play");
    d.handler<&AudioSource::stop>("stop");
}

void AudioSource::check(SceneCheck& check) const {
    // An empty name passes, since a source may exist just for play_once().
    if (!clip.empty() && !check.clips().find(clip))
        check.error("/clip", "no sound clip \"" + clip + "\" (sounds/" + clip + ".wav) " + check.clips().known());
}

bool AudioSource::can_play(std::string_view what) const {
    if (!entity().scenes()) return false;  // still being built: there is no game to play in
    if (enabled() && entity().active_in_scene()) return true;
    game().log().warning("sound: the audio source on " + entity().name() + " is switched off; " + std::string(what) +
                         " was not played");
    return false;
}

void AudioSource::play() {
    if (!can_play(clip)) return;
    Audio& audio = game().audio();
    const AudioClip* found = audio.clips().find(clip);
    // An unknown name returns before anything is stopped, so the sound already playing goes on.
    if (!found) {
        game().log().warning("sound: no clip \"" + clip + "\" for the audio source on " + entity().name());
        return;
    }
    // Stopping first frees a slot, so a restart of a sounding clip finds room even when the other
    // voices are all taken.
    audio.stop(voice_);
    voice_ = audio.start(*found, *this, loop);
    if (voice_ != 0) game().events().sound_started(entity(), found->name);
}

void AudioSource::play_once(std::string_view clip_name) {
    if (!can_play(clip_name)) return;
    Audio& audio = game().audio();
    const AudioClip* found = audio.clips().find(clip_name);
    if (!found) {
        game().log().warning("sound: no clip \"" + std::string(clip_name) + "\" for the audio source on " + entity().name());
        return;
    }
    std::uint64_t& slot = once_[next_once_];
    // The index runs from 0 to 7 and back to 0, so a ninth one-shot cuts off the first if that is
    // still sounding.
    next_once_ = (next_once_ + 1) % max_once;
    audio.stop(slot);
    slot = audio.start(*found, *this, false);
    if (slot != 0) game().events().sound_started(entity(), found->name);
}

bool AudioSource::stop_all() {
    Audio& audio = game().audio();
    // Asked before stop(), after which the id is no longer found and the answer would be false.
    bool stopped = audio.playing(voice_);
    audio.stop(voice_);
    voice_ = 0;
    for (std::uint64_t& id : once_) {
        stopped = audio.playing(id) || stopped;
        audio.stop(id);
        id = 0;
    }
    return stopped;
}

void AudioSource::stop() {
    // The scene set is tested first because stop_all() needs the game; a source that was already
    // silent sends no event.
    if (entity().scenes() && stop_all()) game().events().sound_stopped(entity());
}

bool AudioSource::is_playing() const {
    if (!entity().scenes()) return false;
    const Audio& audio = game().audio();
    if (audio.playing(voice_)) return true;
    for (std::uint64_t id : once_)
        if (audio.playing(id)) return true;
    return false;
}

void AudioSource::on_enable() {
    if (play_on_wake && !clip.empty()) play();
}

void AudioSource::on_disable() { stop(); }

}  // namespace rb
