#pragma once
// The main menu: the stored cash, the mode starts that open a scene directly, and the link to
// rate the game.

#include <cstdint>
#include <string>

#include "engine/registry.h"
#include "engine/ui/label.h"

namespace rb {

class MenuManager : public Component {
public:
    Ref<Label> cash;              // shows the cash total
    std::string privacy = "Privacy";  // key of the privacy consent (1 = accepted)

    // Before the first frame: an interstitial only once consent was given, then the cash label.
    void start() override;

    // Each writes the countdown switch and the level type, then opens `level` (a build index)
    // directly, not through the loading scene.
    void LoadLoop(std::int32_t level);
    void LoadSurvival(std::int32_t level);
    void LoadFreePlay();
    void loadLevel(std::int32_t level);
    void RateUs();

    static void describe(Describe<MenuManager>& d);
};

}  // namespace rb
