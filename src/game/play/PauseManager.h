#pragma once
// Handlers of the play scene's pause button and of the buttons on the pause, level-complete and
// level-failed panels: pause, resume, main menu, replay and next level.

#include "engine/registry.h"

namespace rb {

class PauseManager : public Component {
public:
    static Ref<PauseManager> instance;  // published before the first frame

    Ref<Entity> pausemenu;   // the pause panel
    Ref<Entity> nextbutton;  // the next-level button, hidden when there is no next level

    void start() override { instance = this; }

    // Time nearly stops (0.001, so countdowns crawl), the pause panel shows, a full-screen ad.
    void Pausepanel();
    // Normal time, the pause panel hides, the banner comes back.
    void Resume();
    // Normal time, then the main menu through the loading scene.
    void MainMenu();
    // Normal time, then the open scene again from its stored settings.
    void Replay();
    // Both stored level numbers move up by one and the play scene reloads through the loading
    // scene; after the last level the button hides instead.
    void next();

    static void describe(Describe<PauseManager>& d);
    static void reset_statics() { instance = nullptr; }
};

}  // namespace rb
