#pragma once
// The HUD's line for the weapon in hand: its name and, for a firearm, the rounds in the clip of
// the clip's size ("Rifle 7/10"), or "reloading" while the player reloads. Rewritten only when
// what it shows changes.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/registry.h"

namespace rb {

class Label;
class FPWeaponHandler;

class WeaponReadout : public Component {
public:
    Ref<FPWeaponHandler> handler;
    Ref<Label> label;
    std::vector<std::string> names;  // weapon n of the handler is entry n - 1

    // Before the first frame: room for the longest line, so that later lines do not allocate.
    void start() override;
    // Every frame: the line, when the weapon, its rounds or the reload changed.
    void update() override;

    static void describe(Describe<WeaponReadout>& d);

private:
    std::int32_t number_ = -1;
    std::int32_t ammo_ = -1;
    std::int32_t clip_ = -1;
    bool reloading_ = false;
};

}  // namespace rb
