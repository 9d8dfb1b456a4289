/*
 * Turns each press on the settings screen into one stored setting and redraws the labels from the
 * store. Handlers compute the new value from shown_, the copy read by the last show(), write it
 * through PlayerSettings and call show() again, so the labels and the next press both start from
 * what was really stored. A rebind takes longer: Rebind notes the control in waiting_, and
 * update() polls the input until a code arrives or the wait is dropped.
 */
#include "game/menus/SettingsMenu.h"

#include "engine/game.h"
#include "engine/ui/label.h"

namespace rb {

namespace {

constexpr int hid_escape = 41;

// A label that is not set is skipped, so a screen may leave some out.
void put(const Ref<Label>& label, std::string text) {
    if (Label* l = label.get()) l->text = std::move(text);
}

std::string on_off(bool on) { return on ? "On" : "Off"; }

}  // namespace

void SettingsMenu::on_enable() {
    // Cleared before show(), which empties the prompt only when no rebind waits.
    waiting_ = -1;
    show();
}

void SettingsMenu::on_disable() { waiting_ = -1; }

void SettingsMenu::show() {
    // This copy must be fresh: the handlers step from it, and the table lookups below use its
    // window_size and quality as indices without a check of their own.
    shown_ = PlayerSettings::read(game().prefs(), game().log());
    put(masterText, std::to_string(shown_.master_volume) + " %");
    put(effectsText, std::to_string(shown_.effects_volume) + " %");
    put(displayText, shown_.fullscreen ? "Full screen" : "Window");
    const WindowSize size = PlayerSettings::window_sizes[static_cast<std::size_t>(shown_.window_size)];
    put(sizeText, std::to_string(size.width) + " x " + std::to_string(size.height));
    put(vsyncText, on_off(shown_.vsync));
    static constexpr const char* qualities[] = {"Low", "Medium", "High"};
    // Quality 0 reads "Low" and 2 "High"; a further level needs a name in this table.
    put(qualityText, qualities[shown_.quality]);
    put(layoutText, shown_.controls_layout == 1 ? "Steering wheel" : "Buttons");
    // Bounded by both lists: missing labels are left out, and labels beyond the last control are
    // never written.
    for (std::size_t i = 0; i < controlTexts.size() && i < control_count; ++i)
        put(controlTexts[i], std::string(control_name(static_cast<Control>(i))) + ": " + code_name(shown_.keys[i]) + " / " +
                                 code_name(shown_.pads[i]));
    // Another setting may be changed while a rebind waits; its show() must leave the prompt
    // standing.
    if (waiting_ < 0) prompt("");
}

void SettingsMenu::prompt(const std::string& text) { put(promptText, text); }

void SettingsMenu::update() {
    if (waiting_ < 0) return;
    const int code = game().input().take_pressed_code();
    // Zero means no press yet, so the rebind goes on waiting.
    if (code == 0) return;
    const int control = waiting_;
    // The wait ends with the first code, whether it binds, cancels or is refused; the control is
    // copied first because show() must already see -1 to clear the prompt.
    waiting_ = -1;
    // Escape short-circuits the test, so it neither binds nor logs a warning, and it can never be
    // bound here itself.
    if (code != hid_escape && !PlayerSettings::bind(game().prefs(), static_cast<Control>(control), code))
        game().log().warning("settings: code " + std::to_string(code) + " is neither a key nor a pad button; nothing bound");
    show();
}

void SettingsMenu::MasterDown() {
    // The flag picks the volume: false for master, true for effects.
    PlayerSettings::store_volume(game().prefs(), false, shown_.master_volume - PlayerSettings::volume_step);
    show();
}

void SettingsMenu::MasterUp() {
    PlayerSettings::store_volume(game().prefs(), false, shown_.master_volume + PlayerSettings::volume_step);
    show();
}

void SettingsMenu::EffectsDown() {
    PlayerSettings::store_volume(game().prefs(), true, shown_.effects_volume - PlayerSettings::volume_step);
    show();
}

void SettingsMenu::EffectsUp() {
    PlayerSettings::store_volume(game().prefs(), true, shown_.effects_volume + PlayerSettings::volume_step);
    show();
}

void SettingsMenu::ToggleFullscreen() {
    PlayerSettings::store_fullscreen(game().prefs(), !shown_.fullscreen);
    show();
}

void SettingsMenu::NextWindowSize() {
    PlayerSettings::store_window_size(game().prefs(), shown_.window_size + 1);
    show();
}

void SettingsMenu::ToggleVsync() {
    PlayerSettings::store_vsync(game().prefs(), !shown_.vsync);
    show();
}

void SettingsMenu::NextQuality() {
    // No wrap here: from quality 2 this passes 3, and show() then displays whatever the store
    // holds.
    PlayerSettings::store_quality(game().prefs(), shown_.quality + 1);
    show();
}

void SettingsMenu::ToggleLayout() {
    PlayerSettings::store_controls_layout(game().prefs(), shown_.controls_layout == 1 ? 0 : 1);
    show();
}

void SettingsMenu::Rebind(std::int32_t control) {
    // A bad index is refused before it is cast to Control; a rebind already waiting stays as it
    // was. A valid one replaces it.
    if (control < 0 || control >= static_cast<std::int32_t>(control_count)) {
        game().log().warning("settings: no control " + std::to_string(control) + " to bind");
        return;
    }
    waiting_ = control;
    prompt("Press a key or a pad button for " + std::string(control_name(static_cast<Control>(control))) + "; Escape cancels");
}

void SettingsMenu::ResetControls() {
    // A waiting rebind is dropped too, or the next key pressed would change a binding just reset.
    waiting_ = -1;
    PlayerSettings::reset_controls(game().prefs());
    show();
}

void SettingsMenu::check(SceneCheck& report) const {
    // Only surplus labels are an error; a shorter list passes.
    if (controlTexts.size() > control_count)
        report.error("/controlTexts", "holds " + std::to_string(controlTexts.size()) + " labels; there are only " +
                                          std::to_string(control_count) + " controls");
}

// shown_ and waiting_ are not described, since on_enable sets both each time the screen opens.
void SettingsMenu::describe(Describe<SettingsMenu>& d) {
    d.field<&SettingsMenu::masterText>("masterText");
    d.field<&SettingsMenu::effectsText>("effectsText");
    d.field<&SettingsMenu::displayText>("displayText");
    d.field<&SettingsMenu::sizeText>("sizeText");
    d.field<&SettingsMenu::vsyncText>("vsyncText");
    d.field<&SettingsMenu::qualityText>("qualityText");
    d.field<&SettingsMenu::layoutText>("layoutText");
    d.field<&SettingsMenu::controlTexts>("controlTexts");
    d.field<&SettingsMenu::promptText>("promptText");
    d.handler<&SettingsMenu::MasterDown>("MasterDown");
    d.handler<&SettingsMenu::MasterUp>("MasterUp");
    d.handler<&SettingsMenu::EffectsDown>("EffectsDown");
    d.handler<&SettingsMenu::EffectsUp>("EffectsUp");
    d.handler<&SettingsMenu::ToggleFullscreen>("ToggleFullscreen");
    d.handler<&SettingsMenu::NextWindowSize>("NextWindowSize");
    d.handler<&SettingsMenu::ToggleVsync>("ToggleVsync");
    d.handler<&SettingsMenu::NextQuality>("NextQuality");
    d.handler<&SettingsMenu::ToggleLayout>("ToggleLayout");
    d.handler<&SettingsMenu::Rebind>("Rebind");
    d.handler<&SettingsMenu::ResetControls>("ResetControls");
}

}  // namespace rb
