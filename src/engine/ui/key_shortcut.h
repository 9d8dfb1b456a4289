#pragma once
// A key that presses on-screen buttons: when `key` goes down, the first of `targets` that is
// active in the scene takes the press. A target with a Button is pressed as a pointer would
// press it (a refused press does nothing); a target without one, such as a panel that covers
// the screen, takes the key and nothing happens. So one list says, screen by screen, what the
// key does: close the pause panel, else leave the end panel, else pause.

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/registry.h"

namespace rb {

class KeyShortcut : public Component {
public:
    std::string key = "back";          // a key name: "back", "pause", "fire", ...
    std::vector<Ref<Entity>> targets;  // in the order they are tried

    void wake() override;
    // After every other frame step, so components that read the held key in their own frame
    // step (the menu's exit panel) see the screens as they were when the key went down.
    void late_update() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<KeyShortcut>& d);

private:
    Key key_ = Key::count;
};

}  // namespace rb
