#pragma once
// The game's side of the web page (web/index.html): the persistent storage behind the player's
// preference store, and what the page asks of the game between frames.

namespace rb {
class Game;
}

namespace rb::page {

// Mounts the browser's persistent storage (IndexedDB) at `storage_root`, loads what an earlier
// visit left there, then calls `ready` from the browser's event loop.
inline constexpr const char* storage_root = "/persist";
void open_storage(void (*ready)());

// After every frame the browser runs: a preference written in it starts a save to the
// persistent storage (one at a time; a write during a save is saved after it). The page also
// saves when it is hidden (web/index.html), since a closed tab runs no further frame. `game`
// is what the page's script may ask about (Module._rb_page_state) until the next call; null
// once the game is over.
void frame_done(Game* game);

}  // namespace rb::page
