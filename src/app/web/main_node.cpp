// The headless commands (sim, check, replay, demo) built for the web toolchain, run by node on
// the real file system: the same code as the browser's game, measured and compared with the
// native build's transcripts.
#include "app/cli.h"

int main(int argc, char** argv) { return rb::run_command_line(argc, argv); }
