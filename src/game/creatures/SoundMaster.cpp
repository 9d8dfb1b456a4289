/*
 * Plays the scene's shared sounds on request through the published `instance`. The list sounds go
 * through one random draw, the single ones straight to their source, and a source that is not set
 * stays silent.
 */
#include "game/creatures/SoundMaster.h"

#include "engine/audio/audio_source.h"
#include "engine/game.h"

namespace rb {

Ref<SoundMaster> SoundMaster::instance;

void SoundMaster::play_one(const std::vector<Ref<AudioSource>>& sources) {
    const std::int32_t count = Rng::size_bound(sources.size());
    // An empty list leaves no valid index to draw, so it must return before the draw.
    if (count == 0) return;
    // Three sources give index 0, 1 or 2. Draws are independent, so a sound may repeat.
    if (AudioSource* source = sources[static_cast<std::size_t>(game().rng().range(0, count))].get()) source->play();
}

void SoundMaster::playMultikill() {
    if (AudioSource* source = Multikill.get()) source->play();
}

void SoundMaster::playexplode() {
    if (AudioSource* source = explode.get()) source->play();
}

void SoundMaster::describe(Describe<SoundMaster>& d) {
    d.field<&SoundMaster::audios>("audios");
    d.field<&SoundMaster::attack>("attack");
    d.field<&SoundMaster::death>("death");
    d.field<&SoundMaster::Multikill>("Multikill");
    d.field<&SoundMaster::explode>("explode");
    d.handler<&SoundMaster::ZombieHitAudio>("ZombieHitAudio");
    d.handler<&SoundMaster::ZombieAttackAudio>("ZombieAttackAudio");
    d.handler<&SoundMaster::ZombieDieAudio>("ZombieDieAudio");
    d.handler<&SoundMaster::playMultikill>("playMultikill");
    d.handler<&SoundMaster::playexplode>("playexplode");
}

}  // namespace rb
