#pragma once
// The staged reloads of the rifle and the shotgun: after the ordinary reload start, a chain of
// stages on game time, each after its wait, each ending the chain when the weapon is not as it
// needs. Their timings are the tables below; StagedReloader plays one.

#include <array>

namespace rb {

class FPWeapon;

namespace reload_steps {

// What a stage needs of the weapon; without it the chain ends there.
enum class Needs : unsigned char {
    nothing,           // runs its move when the weapon is there; the chain goes on either way
    reload,            // the weapon, in its "Reload" state
    active_reload,     // the weapon, active in the scene and in its "Reload" state
    active_reload2,    // the weapon, active in the scene and in its "Reload2" state
};

enum class Move : unsigned char {
    nudge,        // a small upward spring impulse
    switch_pose,  // from the first reload pose to the second (see switch_pose)
    kick,         // the final kick back and up
    end,          // the second pose ends
};

struct Stage {
    float wait;  // [s of game time] after the stage before (the first: after the reload start)
    Needs needs;
    Move move;
};

// The stages of each weapon, in order: 1.4 s and 1.44 s in all.
inline constexpr std::array<Stage, 5> rifle = {{
    {0.4f, Needs::active_reload, Move::nudge},
    {0.4f, Needs::reload, Move::nudge},
    {0.15f, Needs::active_reload, Move::switch_pose},
    {0.35f, Needs::active_reload2, Move::kick},
    {0.1f, Needs::nothing, Move::end},
}};
inline constexpr std::array<Stage, 7> shotgun = {{
    {0.18f, Needs::active_reload, Move::nudge},
    {0.22f, Needs::nothing, Move::nudge},
    {0.22f, Needs::nothing, Move::nudge},
    {0.22f, Needs::nothing, Move::nudge},
    {0.15f, Needs::active_reload, Move::switch_pose},
    {0.35f, Needs::active_reload2, Move::kick},
    {0.1f, Needs::nothing, Move::end},
}};

// Whether the weapon meets the stage's needs (`weapon` may be null: only `nothing` is then met).
bool has_needs(Needs needs, const FPWeapon* weapon);
// Makes the stage's move on the weapon.
void apply(Move move, FPWeapon& weapon);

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
