// The game in a web page: the stored progress is loaded first, then the window's game starts
// and the browser runs its frames (app/desktop/play.cpp).
#include <cstdlib>
#include <string>

#include <emscripten.h>

#include "app/cli.h"
#include "app/desktop/play.h"
#include "app/web/page.h"

namespace {

void start_game() {
    // The preference store, the navigation cache and crash notes live in the persistent
    // storage, where the native build's base-directory variables would put them.
    const std::string root = rb::page::storage_root;
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    static char program[] = "roadbound";
    static char command[] = "play";
    static char* args[] = {program, command, nullptr};
    rb::run_command_line(2, args, &rb::run_play);
}

}  // namespace

int main() {
    rb::page::open_storage(&start_game);
    // The runtime stays for the frames the browser runs after main has returned.
    emscripten_exit_with_live_runtime();
}
