#pragma once
// The sounds of a driven vehicle, on the entity of its Vehicle: the engine's loop rises in pitch
// with the motor's revs (and drops at each change up), a tyre's skid loop swells with how much
// the tyres slide, and a crash sounds louder the harder the knock. A vehicle whose controls are
// hidden (parked, or another one driven) idles without a skid.

#include "engine/audio/audio_source.h"
#include "engine/registry.h"

namespace rb {

class Vehicle;

class VehicleSound : public Component {
public:
    Ref<AudioSource> engine;  // loops the engine's clip; its volume is the loudest the engine gets
    Ref<AudioSource> skid;    // loops the skid's clip; its volume follows the slide
    Ref<AudioSource> impact;  // plays its clip once per knock
    float idle_pitch = 0.7f;  // [> 0] the engine's pitch at idle revs
    float full_pitch = 2.1f;  // [> 0] ... and at full revs
    float engine_volume = 0.55f;  // [0..1]
    float skid_volume = 0.7f;     // [0..1] at a full slide
    float least_knock = 2.0f;     // [m/s] a change of speed in one step beyond driving's own that sounds
    float loud_knock = 10.0f;     // [m/s] ... and the one that sounds at full volume

    // Every frame: the loops follow the vehicle.
    void update() override;
    // Before each physics step: the speed before it, to measure a knock against.
    void physics_step() override;
    // A knock against anything solid.
    void collision_enter(Collider& other) override;
    void on_disable() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<VehicleSound>& d);

private:
    Vehicle* vehicle() const;

    glm::vec3 before_{0.0f};  // [m/s, world] the body's velocity before the step
    bool has_before_ = false;
    float knock_ = 0.0f;  // [m/s] the hardest knock since the last frame
};

}  // namespace rb
