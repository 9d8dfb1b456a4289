#pragma once
// The first-person player, on an entity with a CapsuleCollider and a WeaponHandler, with an
// FPCamera on a child. It stands on the ground under gravity (it is not a dynamic body), walks
// with "Vertical"/"Horizontal", looks with "Mouse X"/"Mouse Y", fires while "fire" is held, and
// runs the activities zoom ("zoom" held), crouch ("crouch" held) and reload.

#include <string>

#include "engine/registry.h"

namespace rb {

class FPCamera;
class FPWeapon;
class WeaponHandler;

class FPPlayer : public Component {
public:
    float walk_speed = 4.0f;      // [m/s]
    float look_speed = 2.0f;      // [degrees per unit of "Mouse X"/"Mouse Y"]
    float crouch_drop = 0.6f;     // [m] the view sinks by this while crouching
    std::string crosshair;        // the crosshair image shown (see Crosshair)
    // The activities, read by other components:
    bool zooming = false;
    bool crouching = false;
    bool reloading = false;

    // When it first wakes: its camera (the first FPCamera below it) and handler.
    void wake() override;
    // Every frame: keys and axes, the activities, looking, walking, falling, firing.
    void update() override;

    // Start attempts; each says whether the activity started.
    bool try_start_zoom();
    bool try_start_crouch();
    // Starts only when the current weapon is a firearm whose clip is not full and no reload
    // runs: "Reload" goes on, the weapon's reloaders are told, and the activity lasts the
    // duration they set (the weapon's reload_duration when none does).
    bool try_start_reload();
    // How long the running reload lasts from its start [s of game time].
    void set_reload_duration(float seconds);
    float reload_duration() const { return reload_duration_; }

    FPCamera* camera() const;
    WeaponHandler* handler() const;
    FPWeapon* current_weapon() const;

    static void describe(Describe<FPPlayer>& d);

private:
    void end_reload();
    void walk(float dt);
    void fire();

    Ref<FPCamera> camera_;
    Ref<WeaponHandler> handler_;
    Ref<FPWeapon> reload_weapon_;  // the weapon whose clip the running reload fills
    double reload_started_ = 0.0;
    float reload_duration_ = 0.0f;
    float fall_speed_ = 0.0f;  // [m/s] downward
    float view_height_ = 0.0f;  // the camera's standing local height
    int reload_state_ = -1;     // index of "Reload" on reload_weapon_
};

}  // namespace rb
