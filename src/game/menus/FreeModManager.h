#pragma once
// The free-play set-up screen: each button stores one choice; the start goes through the
// loading scene into the play scene.

#include <cstdint>

#include "engine/registry.h"

namespace rb {

class FreeModManager : public Component {
public:
    void LoadFreeMod(std::int32_t cartype);
    void LoadCartype(std::int32_t car);
    void LoadFreeUI(std::int32_t cartype);
    void LoadEnvoirment(std::int32_t key_envoirment);
    void loadlevel(std::int32_t level);

    static void describe(Describe<FreeModManager>& d);
};

}  // namespace rb
