#pragma once
// The sound switch's on and off buttons. A press sets the global volume at once; the stored
// setting follows when the controller goes away with its scene.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class SoundController : public Component {
public:
    Ref<Entity> soundoff;  // turns sound off; visible while sound is on
    Ref<Entity> soundon;   // turns sound on; visible while sound is off

    // The stored setting is read here too, so that a controller removed before its first frame
    // writes back what was stored.
    void wake() override;
    // Before the first frame: 1 shows sound on, 0 off; any other value leaves buttons and volume.
    void start() override;
    // With its scene (or at quit): the switch's state is stored.
    void on_destroy() override;

    void OnSoundOFF();
    void OnSoundON();

    static void describe(Describe<SoundController>& d);

private:
    std::int32_t sound_Status = 1;  // 1 on, 0 off; the stored value until a button is pressed
};

}  // namespace rb
