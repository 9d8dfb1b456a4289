#pragma once

#include "engine/registry.h"

namespace rb {

// The registry of every engine and game component type, made on first use and kept for the process.
const Registry& game_registry();

}  // namespace rb
