/*
 * Switches between the normal and the sniper view. wake() finds the player, crosshair, weapon and
 * camera once and saves the normal field of view; gui() then picks a view on every pass and writes
 * all its settings again, so no record of the current view is kept. Without a first-person camera,
 * nothing is changed.
 */
#include "game/shooting/SniperScript.h"

#include "engine/game.h"
#include "engine/render/camera.h"
#include "kits/shooter/crosshair.h"
#include "kits/shooter/fp_camera.h"
#include "kits/shooter/fp_player.h"
#include "kits/shooter/fp_weapon.h"
#include "kits/shooter/scene_search.h"

namespace rb {

void SniperScript::wake() {
    const Scenes& scenes = game().scenes();
    Player = find_active_component<FPPlayer>(scenes);
    cross = find_active_component<Crosshair>(scenes);
    Gun = find_active_component<FPWeapon>(scenes);
    camera = find_active_component<FPCamera>(scenes);
    if (!camera) {
        game().log().warning("SniperScript: the scene has no first-person camera; the sniper view is off");
        return;
    }
    myCam = camera->entity().get_component<Camera>();
    // Saved before any zoom: scope_view overwrites render_fov, and normal_view has only this copy
    // to restore.
    BaseFOV = camera->render_fov;
    if (Gun) {
        // The indices are looked up once here so that gui() need not search by name on each pass.
        reload_ = Gun->state_index("Reload");
        reload2_ = Gun->state_index("Reload2");
    }
    if (BaseCross.empty() || SnipeCross.empty())
        game().log().warning("SniperScript: BaseCross or SnipeCross is not set; the crosshair image is left as it is");
}

void SniperScript::gui() {
    if (!camera) return;
    const bool zoomed = Player && Player->zooming;
    // The second pose counts too; otherwise the scope would return halfway through a staged
    // reload, when "Reload" gives way to "Reload2".
    const bool reload_pose = Gun && (Gun->state(reload_) || Gun->state(reload2_));
    if (!zoomed || reload_pose) normal_view();
    else scope_view();
}

void SniperScript::normal_view() {
    if (Gun && Gun->model) Gun->model->transform().set_local_scale(glm::vec3(1.0f));
    if (Crosshair* c = cross.get()) {
        c->hide_on_zoom = true;
        if (!BaseCross.empty() && c->image != BaseCross) c->image = BaseCross;
    }
    camera->render_fov = BaseFOV;
}

void SniperScript::scope_view() {
    // Zero scale makes the model invisible while its entity stays active; normal_view sets the
    // scale back to 1.
    if (Gun && Gun->model) Gun->model->transform().set_local_scale(glm::vec3(0.0f));
    if (cross) cross->hide_on_zoom = false;
    // The scope image goes into the player's crosshair field, while normal_view writes the normal
    // image to the crosshair itself.
    if (Player && !SnipeCross.empty() && Player->crosshair != SnipeCross) Player->crosshair = SnipeCross;
    camera->render_fov = xFOV;
    if (myCam) myCam->fov = xFOV;
    if (!Player || !Player->crouching) {
        camera->shake_speed = shake;
        camera->shake_amplitude = shakeAmp;
    }
}

void SniperScript::describe(Describe<SniperScript>& d) {
    d.field<&SniperScript::BaseCross>("BaseCross");
    d.field<&SniperScript::SnipeCross>("SnipeCross");
    d.field<&SniperScript::xFOV>("xFOV");
    d.field<&SniperScript::shake>("shake");
    d.field<&SniperScript::shakeAmp>("shakeAmp");
}

}  // namespace rb
