/*
 * Sets up one game's services, drives its frames and ends it. The constructor makes the scene set
 * last, once the services exist. Each frame then runs the scenes, the menu focus and the input
 * reset in that order, and carries out a requested quit at the end.
 */
#include "engine/game.h"

#include "engine/physics/physics_world.h"
#include "engine/registry.h"
#include "engine/scene_file.h"

namespace rb {

namespace {
Game* running = nullptr;
}

Game* Game::current() { return running; }

Game::Game(const Registry& registry, const SceneLibrary& library, Settings settings, GameOptions options)
    : registry_(registry), settings_(std::move(settings)), rng_(options.seed), clock_(&log_), system_(log_),
      audio_(*this, library.clips()) {
    running = this;
    log_.set_sink(std::move(options.log_sink));
    registry_.reset_statics();
    prefs_ = std::make_unique<Prefs>(log_, options.prefs_path);
    system_.allow(settings_.values());
    navigation_ = std::make_unique<Navigation>(log_);
    navigation_->set_cache_dir(options.nav_cache_dir);
    physics_ = std::make_unique<PhysicsWorld>(log_);
    scenes_ = std::make_unique<Scenes>(*this, library);
}

Game::~Game() {
    scenes_.reset();
    physics_.reset();
    // A game made while this one lived has taken over the pointer and must keep it.
    if (running == this) running = nullptr;
}

void Game::frame(float real_dt) {
    if (has_quit_) return;
    scenes_->frame(real_dt);
    // Menu keys act on the screen as the frame left it, before they count as let go.
    menu_focus_.step(*scenes_, input_);
    input_.end_frame();
    honour_quit();
}

void Game::honour_quit() {
    if (has_quit_ || !system_.quit_requested()) return;
    // Set before the callback and the closing, so a nested call returns at once.
    has_quit_ = true;
    events_.quit();
    scenes_->close();
}

}  // namespace rb
