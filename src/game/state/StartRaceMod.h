#pragma once
// A marker that scenes may carry; it has no behaviour.

#include "engine/registry.h"

namespace rb {

class StartRaceMod : public Component {};

}  // namespace rb
