#pragma once
// The game's side of the web page (web/index.html): the persistent storage behind the player's
// preference store, and what the page asks of the game between frames.

namespace rb {
class AdCards;
class Game;
class UiLayer;
}

namespace rb::page {

// Mounts the browser's persistent storage (IndexedDB) at `storage_root`, loads what an earlier
// visit left there, then calls `ready` from the browser's event loop.
inline constexpr const char* storage_root = "/persist";
void open_storage(void (*ready)());

// What the page's script may ask about (Module._rb_page_state) until the next frame.
struct Shown {
    Game* game = nullptr;  // null once the game is over
    const UiLayer* ui = nullptr;
    const AdCards* cards = nullptr;
    int width = 0, height = 0;  // the canvas's pixels
};

// After every frame the browser runs: a preference written in it starts a save to the
// persistent storage (one at a time; a write during a save is saved after it). The page also
// saves when it is hidden (web/index.html), since a closed tab runs no further frame.
void frame_done(const Shown& shown);

}  // namespace rb::page
