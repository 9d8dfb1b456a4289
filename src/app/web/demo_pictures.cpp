// The demo's pictures are drawn by other processes of the program in a window: the web build
// starts no process, and says so.
#include "app/demo_pictures.h"

#include <iostream>

namespace rb {

int save_demo_pictures(const std::string& dir, const SimOptions&) {
    std::cerr << "roadbound: this build draws no pictures (none saved in " << dir << "); the native build's demo does\n";
    return 1;
}

}  // namespace rb
