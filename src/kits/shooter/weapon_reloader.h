#pragma once
// Told when the player's reload activity starts, on the weapon's entity (its player: the
// FPPlayer on the nearest ancestor). Game types derive from it to replace the reload start.

#include "engine/registry.h"

namespace rb {

class Animator;
class AudioSource;
class FPPlayer;
class FPWeapon;

class WeaponReloader : public Component {
public:
    Ref<FPWeapon> weapon;  // the weapon it reloads; the FPWeapon of its own entity when unset

    // When it first wakes: the weapon (when unset), the player, the sound and the animator.
    void wake() override;

    // Runs when the player's reload activity starts; the kit's own: the ordinary reload start.
    virtual void OnStart_Reload();

    FPPlayer* player() const;
    // Whether its weapon sits on its own entity.
    bool weapon_is_own() const;

    static void describe(Describe<WeaponReloader>& d);

protected:
    // The ordinary reload start: the activity lasts the weapon's reload_duration, the reload
    // sound plays at a pitch equal to the time scale, the weapon's animator cross-fades to
    // "Reload" when it has that state.
    void start_reload();

private:
    Ref<FPPlayer> player_;
    Ref<AudioSource> audio_;
    Ref<Animator> animator_;
};

}  // namespace rb
