/*
 * Reads the stored switch once on waking and sets the listener volume to 1 or 0.
 */
#include "game/sound/SmartSound.h"

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

void SmartSound::wake() {
    game().set_listener_volume(game().prefs().get_int(StringKeys::Key_Loop_Sound, 1) != 0 ? 1.0f : 0.0f);
}

}  // namespace rb
