#pragma once
// The command line: roadbound [demo | sim SCRIPT | check] [OPTION]... (GNU conventions).

namespace rb {

int run_command_line(int argc, char** argv);

}  // namespace rb
