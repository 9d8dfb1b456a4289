#include "app/cli.h"

int main(int argc, char** argv) { return rb::run_command_line(argc, argv); }
