#pragma once
// The desktop game: a window with the 3D view, the widgets, the ad cards, input and sound.

#include "app/play_options.h"

namespace rb {

// 0 when the window was closed (or the frames ran, or the script's expectations held), 1 when a
// script expectation failed, 2 when the scenes, settings or script could not be read, and
// play_no_display when no window can be opened (the reason is on standard error).
int run_play(const PlayOptions& options);

}  // namespace rb
