/*
 * Keeps the HUD line current by polling the handler and the player each frame and comparing four
 * values with those last shown. start reserves the label's text once, and update then rewrites it
 * in place. A weapon that is not a firearm shows its name alone.
 */
#include "game/shooting/WeaponReadout.h"

#include <algorithm>
#include <charconv>

#include "engine/ui/label.h"
#include "game/shooting/FPWeaponHandler.h"
#include "kits/shooter/fp_player.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

namespace {

constexpr std::size_t longest_count = 2 * 11 + 1;  // two int32 and the slash
constexpr std::string_view reloading_text = " reloading";

void append_number(std::string& text, std::int32_t value) {
    // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so the
    // returned end sets the length.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

}  // namespace

void WeaponReadout::start() {
    std::size_t longest = 0;
    for (const std::string& name : names) longest = std::max(longest, name.size());
    // The 1 is the space before the count: a longest name of 7 reserves 7 + 1 + 23 = 31
    // characters.
    if (Label* line = label.get()) line->text.reserve(longest + 1 + std::max(longest_count, reloading_text.size()));
}

void WeaponReadout::update() {
    Label* line = label.get();
    const FPWeaponHandler* hands = handler.get();
    if (!line || !hands) return;
    const FPWeapon* weapon = hands->current_weapon();
    const FPPlayer* player = hands->player();
    const std::int32_t number = hands->current_number();
    const bool firearm = weapon && weapon->is_firearm();
    const std::int32_t ammo = firearm ? weapon->ammo : 0;
    const std::int32_t clip = firearm ? weapon->clip_size : 0;
    const bool reloading = firearm && player && player->reloading;
    // Ammo and clip read 0 for anything but a firearm, so its own values cause no rewrite.
    if (number == number_ && ammo == ammo_ && clip == clip_ && reloading == reloading_) return;
    // Stored before the early returns below, so an empty or name-only line is not rebuilt every
    // frame either.
    number_ = number;
    ammo_ = ammo;
    clip_ = clip;
    reloading_ = reloading;

    std::string& text = line->text;
    text.clear();
    // A weapon without a name (or none in hand) shows nothing.
    if (number < 1 || static_cast<std::size_t>(number) > names.size()) return;
    text.append(names[static_cast<std::size_t>(number - 1)]);
    if (!firearm) return;
    if (reloading) {
        text.append(reloading_text);
        return;
    }
    text.push_back(' ');
    append_number(text, ammo);
    text.push_back('/');
    append_number(text, clip);
}

void WeaponReadout::describe(Describe<WeaponReadout>& d) {
    d.field<&WeaponReadout::handler>("handler");
    d.field<&WeaponReadout::label>("label");
    d.field<&WeaponReadout::names>("names");
}

}  // namespace rb
