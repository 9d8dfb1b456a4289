#pragma once
// The command line: roadbound [play | demo | sim SCRIPT | check] [OPTION]... (GNU conventions).

#include "app/play_options.h"

namespace rb {

// `play` opens the window through `play`; without one (a build or a test with no desktop
// front end) the default command is the demo.
int run_command_line(int argc, char** argv, PlayFunction play = nullptr);

}  // namespace rb
