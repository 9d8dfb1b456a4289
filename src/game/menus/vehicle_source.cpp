/*
 * Looks the source up in the store on each call and writes nothing back.
 */
#include "game/menus/vehicle_source.h"

#include "engine/prefs.h"
#include "game/state/StringKeys.h"

namespace rb {

namespace {

constexpr std::int32_t free_drive_type = 3;
constexpr std::int32_t random_start_type = 13;

}  // namespace

std::int32_t vehicle_source(const Prefs& prefs) {
    const std::int32_t type = prefs.get_int(StringKeys::Key_LevelType, 0);
    if (type != free_drive_type && type != random_start_type) return level_vehicle_source;
    // Free play without a stored choice also gets source 2.
    return prefs.get_int(StringKeys::Key_Cars, level_vehicle_source);
}

}  // namespace rb
