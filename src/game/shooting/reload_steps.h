#pragma once
// The moves the staged reloads are made of, shared by the rifle's and the shotgun's reloaders.

namespace rb {

class FPWeapon;

namespace reload_steps {

// Whether the weapon's entity is active in the scene.
bool active(const FPWeapon& weapon);
// A small upward spring impulse.
void nudge(FPWeapon& weapon);
// From the first reload pose to the second: "Reload" off, "Reload2" on, the rotation offset's z
// back to 0, the weapon refreshed.
void switch_pose(FPWeapon& weapon);
// The final kick back and up.
void kick(FPWeapon& weapon);
// The second pose ends.
void end(FPWeapon& weapon);

}  // namespace reload_steps
}  // namespace rb
