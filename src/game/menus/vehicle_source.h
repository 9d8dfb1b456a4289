#pragma once
// The vehicle source a play scene is set up with. The free-play set-up's choice (`Key_Cars`)
// counts in the free-play level types (3 free drive, 13 random start); every other level type
// is played with the level's own vehicle (source 2), whatever free play chose last. The stored
// choice is left as it is, so the free-play set-up finds it again.

#include <cstdint>

namespace rb {

class Prefs;

inline constexpr std::int32_t level_vehicle_source = 2;

std::int32_t vehicle_source(const Prefs& prefs);

}  // namespace rb
