#pragma once
// The settings screen: volumes, window, graphics quality, the driving controls layout and the
// bindings of every control. Each press stores its setting at once (the window and the sound
// follow the store between frames); the labels show what is stored. A rebind waits for the
// next key or pad button the player presses; Escape cancels it.

#include <vector>

#include "engine/registry.h"
#include "game/state/PlayerSettings.h"

namespace rb {

class Label;

class SettingsMenu : public Component {
public:
    Ref<Label> masterText;
    Ref<Label> effectsText;
    Ref<Label> displayText;
    Ref<Label> sizeText;
    Ref<Label> vsyncText;
    Ref<Label> qualityText;
    Ref<Label> layoutText;
    std::vector<Ref<Label>> controlTexts;  // one per control, in the order of Control
    Ref<Label> promptText;                 // what a rebind waits for

    // Every time the screen opens: the labels show the stored settings (bad ones replaced).
    void on_enable() override;
    // Every frame while a rebind waits: the key or pad button pressed before the frame.
    void update() override;
    // A screen closed during a rebind binds nothing.
    void on_disable() override;

    void MasterDown();
    void MasterUp();
    void EffectsDown();
    void EffectsUp();
    void ToggleFullscreen();
    void NextWindowSize();
    void ToggleVsync();
    void NextQuality();
    void ToggleLayout();
    // Waits for the key or pad button that `control` (its index in Control) is bound to next.
    void Rebind(std::int32_t control);
    void ResetControls();

    void check(SceneCheck& report) const;
    static void describe(Describe<SettingsMenu>& d);

private:
    void show();
    void prompt(const std::string& text);

    PlayerSettings shown_;
    int waiting_ = -1;  // the control a rebind waits for; -1 none
};

}  // namespace rb
