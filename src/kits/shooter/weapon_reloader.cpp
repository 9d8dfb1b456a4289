/*
 * Looks up its weapon, player, sound and animator once on waking and uses them at each reload
 * start. OnStart_Reload only forwards to start_reload, so a derived type can override the first
 * and still call the second. A missing player, sound or animator skips just its own step; without
 * a weapon nothing happens.
 */
#include "kits/shooter/weapon_reloader.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game.h"
#include "kits/shooter/fp_player.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

namespace {
constexpr float reload_fade = 0.1f;  // [s] blend into the reload pose
}

void WeaponReloader::wake() {
    if (!weapon) weapon = entity().get_component<FPWeapon>();
    for (const Entity* e = &entity(); e && !player_; e = e->parent()) player_ = e->get_component<FPPlayer>();
    audio_ = entity().get_component<AudioSource>();
    animator_ = entity().get_component<Animator>();
}

bool WeaponReloader::weapon_is_own() const { return weapon && &weapon->entity() == &entity(); }

void WeaponReloader::OnStart_Reload() { start_reload(); }

void WeaponReloader::start_reload() {
    const FPWeapon* w = weapon.get();
    if (!w) return;
    if (FPPlayer* p = player_.get()) p->set_reload_duration(w->reload_duration);
    if (AudioSource* audio = audio_.get(); audio && !w->reload_sound.empty()) {
        // Set once per reload: at a time scale of 0.5 the pitch is 0.5.
        audio->pitch = game().clock().time_scale();
        audio->play_once(w->reload_sound);
    }
    if (Animator* a = animator_.get(); a && a->state_index("Reload") >= 0) a->cross_fade("Reload", reload_fade);
}

void WeaponReloader::describe(Describe<WeaponReloader>& d) {
    d.field<&WeaponReloader::weapon>("weapon");
    d.handler<&WeaponReloader::OnStart_Reload>("OnStart_Reload");
}

FPPlayer* WeaponReloader::player() const { return player_.get(); }

}  // namespace rb
