/*
 * Turns a vehicle's motion into sound at two rates. Physics steps note the body's velocity, and a
 * contact compares the velocity it finds with that note, keeping the hardest knock in knock_. The
 * next frame's update sets the engine and skid loops from the Vehicle's revs, slip and speed, then
 * spends the knock on at most one impact sound. Disabling the component stops the loops and
 * forgets both the note and the knock.
 */
#include "game/sound/VehicleSound.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/physics/body.h"
#include "kits/vehicle/vehicle.h"

namespace rb {

namespace {

// [m/s] the most a step of driving itself (motor, brakes, tyres) changes the speed by.
constexpr float driving_change = 2.0f * 9.81f * Clock::fixed_step;
// Below this slide the tyres are quiet.
constexpr float quiet_slip = 0.15f;
// [m/s] slower than this a sliding tyre makes no sound.
constexpr float skid_speed = 2.0f;

// Starts a loop that should sound and is not yet, or stops one that should not.
void keep_looping(AudioSource& source, bool sounding) {
    if (sounding && !source.is_playing()) source.play();
    else if (!sounding && source.is_playing()) source.stop();
}

}  // namespace

Vehicle* VehicleSound::vehicle() const { return entity().get_component<Vehicle>(); }

void VehicleSound::physics_step() {
    if (const Body* body = entity().get_component<Body>()) {
        before_ = body->get_velocity();
        has_before_ = true;
    }
}

void VehicleSound::collision_enter(Collider&) {
    const Body* body = entity().get_component<Body>();
    if (!body || !has_before_) return;
    // What driving itself can explain is subtracted first, so hard braking against a kerb does not
    // count in full. A negative result loses to the 0 that knock_ starts from, and of several
    // contacts between two frames the hardest one stays.
    knock_ = std::max(knock_, glm::length(body->get_velocity() - before_) - driving_change);
}

void VehicleSound::update() {
    const Vehicle* v = vehicle();
    if (!v) return;
    const bool driven = v->takes_input();
    if (AudioSource* e = engine.get(); e && e->enabled() && e->entity().active_in_scene()) {
        // With the default pitches, revs of 0.5 give 0.7 + 1.4 * 0.5 = 1.4.
        e->pitch = idle_pitch + (full_pitch - idle_pitch) * std::clamp(v->revs(), 0.0f, 1.0f);
        e->volume = std::clamp(engine_volume, 0.0f, 1.0f) * (driven ? 1.0f : 0.4f);
        keep_looping(*e, true);
    }
    if (AudioSource* s = skid.get(); s && s->enabled() && s->entity().active_in_scene()) {
        const float speed = std::fabs(v->forward_speed());
        // Slip is rescaled so that the sound fades in from silence at quiet_slip: 0.575 gives
        // 0.425 / 0.85 = 0.5, which sets the pitch to 1.0.
        const float slide = driven && speed > skid_speed ? std::clamp((v->slip() - quiet_slip) / (1.0f - quiet_slip), 0.0f, 1.0f) : 0.0f;
        s->volume = std::clamp(skid_volume, 0.0f, 1.0f) * slide;
        s->pitch = 0.9f + 0.2f * slide;
        keep_looping(*s, slide > 0.0f);
    }
    if (knock_ > least_knock) {
        if (AudioSource* i = impact.get(); i && i->enabled() && i->entity().active_in_scene()) {
            // The lower bound keeps the division below from a zero or negative span.
            const float span = std::max(loud_knock - least_knock, 1e-3f);
            // A knock that just passes least_knock starts near 0.3; with the default limits, 6 m/s
            // gives 0.3 + 0.7 * 4 / 8 = 0.65.
            i->volume = std::clamp(0.3f + 0.7f * (knock_ - least_knock) / span, 0.0f, 1.0f);
            i->play();
        }
    }
    // Cleared even when nothing played, so a soft knock is not carried into later frames.
    knock_ = 0.0f;
}

void VehicleSound::on_disable() {
    if (AudioSource* e = engine.get()) e->stop();
    if (AudioSource* s = skid.get()) s->stop();
    // A contact after re-enabling is ignored until a new physics step has noted a velocity.
    has_before_ = false;
    knock_ = 0.0f;
}

void VehicleSound::check(SceneCheck& report) const {
    if (!entity().get_component<Vehicle>()) report.error("", "a VehicleSound needs a Vehicle on its entity");
    // Written as a negated comparison so that NaN is reported too.
    if (!(idle_pitch > 0.0f) || !(full_pitch > 0.0f)) report.error("/idle_pitch", "the engine's pitches are above 0");
    if (!(least_knock < loud_knock)) report.error("/least_knock", "least_knock must be below loud_knock");
}

void VehicleSound::describe(Describe<VehicleSound>& d) {
    d.field<&VehicleSound::engine>("engine");
    d.field<&VehicleSound::skid>("skid");
    d.field<&VehicleSound::impact>("impact");
    d.field<&VehicleSound::idle_pitch>("idle_pitch");
    d.field<&VehicleSound::full_pitch>("full_pitch");
    d.field<&VehicleSound::engine_volume>("engine_volume");
    d.field<&VehicleSound::skid_volume>("skid_volume");
    d.field<&VehicleSound::least_knock>("least_knock");
    d.field<&VehicleSound::loud_knock>("loud_knock");
}

}  // namespace rb
