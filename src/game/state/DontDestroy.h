#pragma once
// Keeps the first entity of its tag alive across scene changes; a later copy removes itself.

#include "engine/registry.h"

namespace rb {

class DontDestroy : public Component {
public:
    void wake() override;
};

}  // namespace rb
