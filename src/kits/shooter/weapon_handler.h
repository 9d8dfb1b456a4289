#pragma once
// The player's weapons: which one is in hand (only its entity is active), the switch between
// them (the keys weapon1 … weapon3 take one, weapon_next and weapon_previous step through them,
// as an on-screen button does through switch_weapon) and the automatic reload asked for when a
// firearm's clip runs empty. Game types derive from it to replace the attempt.

#include <cstdint>
#include <vector>

#include "engine/registry.h"

namespace rb {

class FPPlayer;
class FPWeapon;

class WeaponHandler : public Component {
public:
    std::vector<Ref<FPWeapon>> weapons;
    std::int32_t start_weapon = 0;  // 1-based into weapons; 0 none. Read at start.
    bool auto_reload = true;

    // Before the first frame: takes up start_weapon.
    void start() override;
    // Every frame: the switch keys pressed in it.
    void update() override;

    // Takes weapon `number` (1-based; 0 puts every weapon away) into hand. A number outside the
    // list keeps the weapon in hand, with one warning.
    void set_weapon(std::int32_t number);
    // Takes the next set weapon of the list (`step` > 0) or the previous one (`step` < 0),
    // wrapping around; with nothing in hand, the first (or the last). None set: nothing changes.
    void switch_weapon(std::int32_t step);
    FPWeapon* current_weapon() const;
    std::int32_t current_number() const { return current_number_; }
    FPPlayer* player() const;

    // Whether an automatic reload starts now that the current firearm's clip is empty; true when
    // the player's reload started.
    virtual bool OnAttempt_AutoReload();

    static void describe(Describe<WeaponHandler>& d);

private:
    Ref<FPWeapon> current_;
    std::int32_t current_number_ = 0;
};

}  // namespace rb
