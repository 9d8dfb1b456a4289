/*
 * Opens the exit panel from the back key and serves its buttons: quit, close, or open the address
 * kept in the settings. The decision is made once per key press and holds until the next one.
 */
#include "game/menus/Exit_Control.h"

#include "engine/game.h"

namespace rb {

void Exit_Control::update() {
    const bool held = game().input().key_held(Key::back);
    const Entity* screen = mainScreen.get();
    // A hold is judged by the screen shown when this component first sees it.
    if (held && !was_held_) armed_ = !screen || screen->active_in_scene();
    // Must follow the test above, which needs last frame's value to see a press begin. A hold
    // begun on another screen stays unarmed even if the main screen appears meanwhile.
    was_held_ = held;
    if (!held || !armed_) return;
    if (Entity* p = exit_Panel.get()) p->set_active(true);
}

void Exit_Control::Exit() { game().system().quit(); }

void Exit_Control::rETURN() {
    if (Entity* p = exit_Panel.get()) p->set_active(false);
}

void Exit_Control::RateUs() { game().system().open_url(game().settings().get("more_games")); }

void Exit_Control::describe(Describe<Exit_Control>& d) {
    d.field<&Exit_Control::exit_Panel>("exit_Panel");
    d.field<&Exit_Control::mainScreen>("mainScreen");
    d.handler<&Exit_Control::Exit>("Exit");
    d.handler<&Exit_Control::rETURN>("rETURN");
    d.handler<&Exit_Control::RateUs>("RateUs");
}

}  // namespace rb
