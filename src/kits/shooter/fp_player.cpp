/*
 * Runs the first-person player from input: update() settles zoom, crouch and reload first, then
 * looks, walks and fires, so the later steps see this frame's activities and aim. A reload is
 * timed: try_start_reload() remembers the weapon and the start time, the weapon's reloaders may
 * change the duration, and end_reload() fills that same weapon's clip. A shot needs both the
 * handler's current weapon and the camera, whose position and forward direction it follows.
 */
#include "kits/shooter/fp_player.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/game.h"
#include "engine/physics/physics_world.h"
#include "kits/shooter/fp_camera.h"
#include "kits/shooter/fp_weapon.h"
#include "kits/shooter/weapon_handler.h"
#include "kits/shooter/weapon_reloader.h"

namespace rb {

namespace {

constexpr float step_height = 0.5f;  // [m] how far above its feet it looks for ground
constexpr float max_pitch = 85.0f;   // [degrees]

FPCamera* camera_below(const Entity& e) {
    for (const auto& child : e.children()) {
        if (auto* c = child->get_component<FPCamera>()) return c;
        if (auto* c = camera_below(*child)) return c;
    }
    return nullptr;
}

}  // namespace

void FPPlayer::wake() {
    camera_ = camera_below(entity());
    handler_ = entity().get_component<WeaponHandler>();
    if (!camera_) game().log().warning("FPPlayer on " + entity().name() + " has no FPCamera below it: it cannot look or aim");
    else view_height_ = camera_->transform().local_position().y;
}

FPWeapon* FPPlayer::current_weapon() const { return handler_ ? handler_->current_weapon() : nullptr; }

bool FPPlayer::try_start_zoom() {
    zooming = true;
    return true;
}

bool FPPlayer::try_start_crouch() {
    crouching = true;
    return true;
}

bool FPPlayer::try_start_reload() {
    FPWeapon* weapon = current_weapon();
    if (reloading || !weapon || !weapon->is_firearm() || weapon->clip_full()) return false;
    reloading = true;
    reload_started_ = game().clock().time();
    reload_duration_ = weapon->reload_duration;
    // Kept because the player may hold another weapon by the time the reload ends; the clip to
    // fill is this one's.
    reload_weapon_ = weapon;
    // This is -1 when the weapon lists no "Reload" state; set_state() ignores that index, so the
    // reload still runs.
    reload_state_ = weapon->state_index("Reload");
    weapon->set_state(reload_state_, true);
    // The reloaders may set another duration through set_reload_duration.
    for (const auto& c : weapon->entity().components())
        if (auto* reloader = dynamic_cast<WeaponReloader*>(c.get())) reloader->OnStart_Reload();
    return true;
}

void FPPlayer::set_reload_duration(float seconds) {
    // The clock would never reach a NaN or infinite duration, leaving reloading on for good. Such
    // values and negative ones become 0, which ends the reload at the next update.
    reload_duration_ = std::isfinite(seconds) && seconds >= 0.0f ? seconds : 0.0f;
}

void FPPlayer::end_reload() {
    reloading = false;
    // The activity ends whatever happened to the weapon meanwhile; a removed weapon has no clip.
    if (FPWeapon* weapon = reload_weapon_.get()) {
        weapon->set_state(reload_state_, false);
        weapon->fill_clip();
    }
    reload_weapon_ = nullptr;
}

void FPPlayer::update() {
    const Input& input = game().input();
    const float dt = game().clock().dt();

    // Cleared and set again from the held key each frame, so a zoom started by another caller
    // lasts only until the next update.
    zooming = false;
    if (input.key_held(Key::zoom)) try_start_zoom();
    crouching = false;
    if (input.key_held(Key::crouch)) try_start_crouch();
    // Started at 10.0 with duration 2.5, a reload ends in the first frame at 12.5 or later, and
    // fire() below can already shoot in that frame.
    if (reloading && game().clock().time() - reload_started_ >= reload_duration_) end_reload();
    if (input.key_pressed(Key::reload)) try_start_reload();

    // Looking: the body turns about y, the camera aims up and down.
    Transform& t = transform();
    if (const float yaw = input.axis("Mouse X"); yaw != 0.0f)
        t.set_rotation(glm::angleAxis(glm::radians(yaw * look_speed), glm::vec3(0, 1, 0)) * t.rotation());
    if (FPCamera* cam = camera_.get()) {
        // Up is negative pitch: from 0, one unit of "Mouse Y" at look_speed 2 gives -2. The clamp
        // stops the view short of turning over.
        if (const float up = input.axis("Mouse Y"); up != 0.0f)
            cam->set_pitch(glm::clamp(cam->pitch() - up * look_speed, -max_pitch, max_pitch));
        glm::vec3 p = cam->transform().local_position();
        p.y = view_height_ - (crouching ? crouch_drop : 0.0f);
        cam->transform().set_local_position(p);
    }
    walk(dt);
    if (input.key_held(Key::fire)) fire();
}

void FPPlayer::walk(float dt) {
    Transform& t = transform();
    glm::vec3 forward = t.forward();
    forward.y = 0.0f;
    if (glm::dot(forward, forward) > 1e-8f) forward = glm::normalize(forward);
    const glm::vec3 right(forward.z, 0.0f, -forward.x);
    const float speed = crouching ? walk_speed * 0.5f : walk_speed;
    glm::vec3 p = t.position() +
                  (forward * game().input().axis("Vertical") + right * game().input().axis("Horizontal")) * speed * dt;
    // Feet on the ground found from a step above them; in the air it falls.
    fall_speed_ -= PhysicsWorld::gravity * dt;
    // Falling at 3 m/s for 0.1 s gives a drop of 0.3 m and a 0.8 m ray, which starts 0.5 m above
    // the feet and ends just where the fall would take them. A shorter ray could let them sink
    // through the ground.
    const float drop = fall_speed_ * dt;
    const auto ground = game().physics().raycast(p + glm::vec3(0, step_height, 0), {0, -1, 0}, step_height + drop, &entity());
    if (ground) {
        p.y = ground->point.y;
        fall_speed_ = 0.0f;
    } else {
        p.y -= drop;
    }
    t.set_position(p);
}

void FPPlayer::fire() {
    FPWeapon* weapon = current_weapon();
    FPCamera* cam = camera_.get();
    if (!weapon || !cam || reloading || !weapon->entity().active_in_scene()) return;
    if (weapon->is_firearm() && weapon->ammo <= 0) {
        if (!handler_->OnAttempt_AutoReload()) weapon->warn_empty();
        return;
    }
    if (!weapon->ready_to_fire(game().clock().time())) return;
    weapon->fire(cam->transform().position(), cam->transform().forward(), entity());
    // Asks in the very frame of the last round, not at the next trigger frame.
    if (weapon->is_firearm() && weapon->ammo == 0) handler_->OnAttempt_AutoReload();
}

void FPPlayer::describe(Describe<FPPlayer>& d) {
    d.field<&FPPlayer::walk_speed>("walk_speed");
    d.field<&FPPlayer::look_speed>("look_speed");
    d.field<&FPPlayer::crouch_drop>("crouch_drop");
    d.field<&FPPlayer::crosshair>("crosshair");
    d.field<&FPPlayer::zooming>("zooming");
    d.field<&FPPlayer::crouching>("crouching");
    d.field<&FPPlayer::reloading>("reloading");
}

FPCamera* FPPlayer::camera() const { return camera_.get(); }

WeaponHandler* FPPlayer::handler() const { return handler_.get(); }

}  // namespace rb
