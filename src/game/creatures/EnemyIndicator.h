#pragma once
// Marks an object as an enemy for whatever looks for enemies (the radar, scene tools); it does
// nothing itself.

#include "engine/registry.h"

namespace rb {

class EnemyIndicator : public Component {};

}  // namespace rb
