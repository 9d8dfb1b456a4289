/*
 * Keeps the sound switch in sound_Status between loading and storing it. wake() and start() read
 * the preference, the two button handlers change volume, buttons and status together, and
 * on_destroy() writes the status back.
 */
#include "game/sound/SoundController.h"

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

void SoundController::wake() { sound_Status = game().prefs().get_int(StringKeys::Key_Loop_Sound, 1); }

void SoundController::start() {
    // A stored 2, for example, matches neither branch below, stays in sound_Status and is written
    // back unchanged unless a button is pressed.
    sound_Status = game().prefs().get_int(StringKeys::Key_Loop_Sound, 1);
    if (sound_Status == 1) OnSoundON();
    else if (sound_Status == 0) OnSoundOFF();
}

void SoundController::on_destroy() { game().prefs().set_int(StringKeys::Key_Loop_Sound, sound_Status); }

void SoundController::OnSoundOFF() {
    // The pressed button hides itself and shows its opposite, so one press can be undone by the
    // next.
    if (Entity* e = soundoff.get()) e->set_active(false);
    if (Entity* e = soundon.get()) e->set_active(true);
    game().set_listener_volume(0.0f);
    sound_Status = 0;
}

void SoundController::OnSoundON() {
    if (Entity* e = soundoff.get()) e->set_active(true);
    if (Entity* e = soundon.get()) e->set_active(false);
    game().set_listener_volume(1.0f);
    sound_Status = 1;
}

void SoundController::describe(Describe<SoundController>& d) {
    d.field<&SoundController::soundoff>("soundoff");
    d.field<&SoundController::soundon>("soundon");
    d.handler<&SoundController::OnSoundOFF>("OnSoundOFF");
    d.handler<&SoundController::OnSoundON>("OnSoundON");
}

}  // namespace rb
