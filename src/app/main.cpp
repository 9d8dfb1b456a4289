/*
 * Passes the desktop front end to the command line as a function pointer.
 */
#include "app/cli.h"
#include "app/desktop/play.h"

int main(int argc, char** argv) { return rb::run_command_line(argc, argv, &rb::run_play); }
