/*
 * Moves a weapon's entity with a damped spring, keeps its on/off states and fires its shots. A
 * shot adds to the spring velocities, update() carries them back toward zero, and apply_pose()
 * writes the result over the local pose stored in wake(), so nothing accumulates in the transform.
 * Callers ask ready_to_fire() before fire(), since fire() itself checks neither the interval nor
 * the clip. States are addressed by their index in `states`, and their flags lie in a parallel
 * array.
 */
#include "kits/shooter/fp_weapon.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "kits/shooter/damage_receiver.h"
#include "kits/shooter/impact_effects.h"

namespace rb {

namespace {
constexpr float impulse_time = 1.0f / 60.0f;  // an impulse covers its offset in about one frame
constexpr float spring_substep = 1.0f / 120.0f;
constexpr int max_spring_substeps = 120;  // one second of game time
constexpr float fire_fade = 0.03f;        // [s] blend into the pose of a shot
}  // namespace

// The rest pose is read before refresh(), because refresh() ends in apply_pose(), which overwrites
// the local transform with rest pose plus offsets.
void FPWeapon::wake() {
    state_on_.assign(states.size(), 0);
    audio_ = entity().get_component<AudioSource>();
    animator_ = entity().get_component<Animator>();
    rest_position_ = transform().local_position();
    rest_rotation_ = transform().local_rotation();
    refresh();
}

void FPWeapon::update() {
    float left = game().clock().dt();
    // Written as a negated test so that a NaN step is turned away along with a paused clock's
    // zero.
    if (!(left > 0.0f)) return;
    // A step longer than the sub-steps cover (a huge time scale) leaves the damped spring at
    // rest: the loop stays bounded whatever the clock says.
    if (left > spring_substep * max_spring_substeps) {
        spring_position_ = spring_velocity_ = spring_angle_ = spring_angular_velocity_ = glm::vec3(0.0f);
        apply_pose();
        return;
    }
    // Small fixed sub-steps keep the stiff spring stable at any frame rate.
    while (left > 0.0f) {
        // The last sub-step takes just what is left, so `left` ends at exactly 0. The velocity is
        // updated before the position that uses it; swapping the two makes the stiff spring less
        // stable.
        const float h = std::min(left, spring_substep);
        spring_velocity_ += (-spring_stiffness * spring_position_ - spring_damping * spring_velocity_) * h;
        spring_position_ += spring_velocity_ * h;
        spring_angular_velocity_ += (-spring_stiffness * spring_angle_ - spring_damping * spring_angular_velocity_) * h;
        spring_angle_ += spring_angular_velocity_ * h;
        left -= h;
    }
    apply_pose();
}

int FPWeapon::state_index(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i] == name) return static_cast<int>(i);
    return -1;
}

bool FPWeapon::state(int index) const {
    // Tested against the flags, not `states`: before wake() the flag array may still be empty, and
    // a state then reads off.
    return index >= 0 && static_cast<std::size_t>(index) < state_on_.size() && state_on_[static_cast<std::size_t>(index)] != 0;
}

void FPWeapon::set_state(std::string_view name, bool on) { set_state(state_index(name), on); }

void FPWeapon::set_state(int index, bool on) {
    // Also catches the -1 that state_index() gives for an unlisted name.
    if (index < 0 || static_cast<std::size_t>(index) >= states.size()) return;
    // States may be switched before the weapon first wakes (it sits on an inactive entity).
    if (state_on_.size() != states.size()) state_on_.resize(states.size(), 0);
    state_on_[static_cast<std::size_t>(index)] = on ? 1 : 0;
}

// Turns offsets into speeds, added to whatever motion is left, so quick shots pile up. The default
// recoil of -0.03 m becomes -1.8 m/s; with the default damping and stiffness the entity has moved
// about 0.023 m after 1/60 s.
void FPWeapon::spring_impulse(const glm::vec3& positional, const glm::vec3& angular) {
    spring_velocity_ += positional / impulse_time;
    spring_angular_velocity_ += angular / impulse_time;
}

void FPWeapon::refresh() {
    offset_rotation_ = Transform::euler_to_quat(rotation_offset);
    // The clip size is raised to 0 first because std::clamp needs its upper bound no lower than
    // its lower one. A clip_size of -5 with 10 rounds ends as 0 and 0.
    clip_size = std::max(clip_size, 0);
    ammo = std::clamp(ammo, 0, clip_size);
    apply_pose();
}

void FPWeapon::apply_pose() {
    Transform& t = transform();
    t.set_local_position(rest_position_ + spring_position_);
    // The spring's turn is multiplied in last, so it acts about the weapon's axes as already
    // turned by the rest pose and the offset.
    t.set_local_rotation(rest_rotation_ * offset_rotation_ * Transform::euler_to_quat(spring_angle_));
}

// `now` must be game time, as fire() stores it. With an interval of 0.15 a shot at 10.0 blocks one
// at 10.1 and allows one at 10.2. The far negative start value of last_shot_ lets the first shot
// through.
bool FPWeapon::ready_to_fire(double now) const {
    if (now - last_shot_ < fire_interval) return false;
    return !is_firearm() || ammo > 0;
}

Entity* FPWeapon::fire(const glm::vec3& origin, const glm::vec3& direction, Entity& shooter) {
    last_shot_ = game().clock().time();
    // Goes below 0 if called with an empty clip, hence the need for ready_to_fire(). Round,
    // recoil, sound and animation are all spent before the ray is cast, so a miss costs the same
    // as a hit.
    if (is_firearm()) --ammo;
    spring_impulse(recoil_position, recoil_angle);
    if (AudioSource* audio = audio_.get(); audio && !fire_sound.empty()) audio->play_once(fire_sound);
    if (Animator* a = animator_.get(); a && a->state_index("Fire") >= 0) a->cross_fade("Fire", fire_fade);
    const auto hit = game().physics().raycast(origin, direction, range, &shooter);
    if (!hit) return nullptr;
    DamageRecord record;
    record.amount = damage;
    record.point = hit->point;
    record.direction = direction;
    record.source = &shooter;
    Entity& target = hit->collider->entity();
    // Shown before the damage is delivered: a receiver that dies of this hit may disable its
    // surface marker, and the killing shot would then show nothing.
    ImpactEffects::show(target, hit->point, hit->normal);
    deliver_hit(target, record);
    return &target;
}

void FPWeapon::warn_empty() {
    // The flag holds until fill_clip() clears it, so repeated calls on one empty clip log a single
    // line.
    if (empty_warned_) return;
    empty_warned_ = true;
    game().log().warning("weapon " + entity().name() + ": the clip is empty and no reload started");
}

void FPWeapon::check(SceneCheck& report) const {
    if (weapon_type < custom || weapon_type > thrown) report.error("/weapon_type", "weapon_type is 0 (custom), 1 (firearm), 2 (melee) or 3 (thrown)");
    if (clip_size < 0) report.error("/clip_size", "clip_size is at least 0");
    // NaN compares false with everything, so the range test alone would let it pass.
    if (!std::isfinite(fire_interval) || fire_interval < 0.0f) report.error("/fire_interval", "fire_interval is at least 0");
    if (!std::isfinite(reload_duration) || reload_duration < 0.0f) report.error("/reload_duration", "reload_duration is at least 0");
    if (!std::isfinite(range) || range <= 0.0f) report.error("/range", "range is above 0");
    // Reports the later copy, as state_index() stops at the first: {"Reload", "Zoom", "Reload"}
    // gives an error at /states/2.
    for (std::size_t i = 0; i < states.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (states[i] == states[j]) report.error("/states/" + std::to_string(i), "state \"" + states[i] + "\" is listed twice");
}

// A changed rotation_offset shows only after refresh(), which also enforces the clip bounds; the
// spring, recoil and shot settings are read at each use.
void FPWeapon::describe(Describe<FPWeapon>& d) {
    d.field<&FPWeapon::weapon_type>("weapon_type");
    d.field<&FPWeapon::model>("model");
    d.field<&FPWeapon::damage>("damage");
    d.field<&FPWeapon::range>("range");
    d.field<&FPWeapon::fire_interval>("fire_interval");
    d.field<&FPWeapon::clip_size>("clip_size");
    d.field<&FPWeapon::ammo>("ammo");
    d.field<&FPWeapon::reload_duration>("reload_duration");
    d.field<&FPWeapon::reload_sound>("reload_sound");
    d.field<&FPWeapon::fire_sound>("fire_sound");
    d.field<&FPWeapon::rotation_offset>("rotation_offset");
    d.field<&FPWeapon::states>("states");
    d.field<&FPWeapon::recoil_position>("recoil_position");
    d.field<&FPWeapon::recoil_angle>("recoil_angle");
    d.field<&FPWeapon::spring_stiffness>("spring_stiffness");
    d.field<&FPWeapon::spring_damping>("spring_damping");
}

}  // namespace rb
