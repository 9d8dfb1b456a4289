#pragma once
// The zombie scene's sound bank: a random hit, attack or death sound, the multi-kill call and
// the explosion.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/registry.h"

namespace rb {

class SoundMaster : public Component {
public:
    static Ref<SoundMaster> instance;  // published when it wakes

    std::vector<Ref<AudioSource>> audios;  // hit sounds
    std::vector<Ref<AudioSource>> attack;
    std::vector<Ref<AudioSource>> death;
    Ref<AudioSource> Multikill;
    Ref<AudioSource> explode;

    void wake() override { instance = this; }

    // Each plays one source of its list, any of them; an empty list plays nothing.
    void ZombieHitAudio() { play_one(audios); }
    void ZombieAttackAudio() { play_one(attack); }
    void ZombieDieAudio() { play_one(death); }
    void playMultikill();
    void playexplode();

    static void describe(Describe<SoundMaster>& d);
    static void reset_statics() { instance = nullptr; }

private:
    void play_one(const std::vector<Ref<AudioSource>>& sources);
};

}  // namespace rb
