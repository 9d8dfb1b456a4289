#pragma once
// One running game: its services and its scenes. A new Game starts every static member of the
// registered component types from its initial value, so games never leak state into each other.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/anim/animation_step.h"
#include "engine/audio/audio.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nav/navigation.h"
#include "engine/prefs.h"
#include "engine/render/drawn_poses.h"
#include "engine/render/render_components.h"
#include "engine/rng.h"
#include "engine/scenes.h"
#include "engine/settings.h"
#include "engine/system.h"
#include "engine/ui/menu_focus.h"

namespace rb {

class PhysicsWorld;
class Entity;
class Registry;
class SceneLibrary;

// What a front end (the headless runner, the desktop window) hears about.
struct GameEvents {
    std::function<void(int index)> scene_opened = [](int) {};
    std::function<void()> quit = [] {};
    // An animator entered a state (its default state at wake included).
    std::function<void(const Entity&, std::string_view state)> anim_entered = [](const Entity&, std::string_view) {};
    // An audio source started a clip (play or play once) / a playing source was stopped.
    std::function<void(const Entity&, std::string_view clip)> sound_started = [](const Entity&, std::string_view) {};
    std::function<void(const Entity&)> sound_stopped = [](const Entity&) {};
};

struct GameOptions {
    std::string prefs_path = ":memory:";
    std::uint64_t seed = 1;
    Log::Sink log_sink;  // empty: standard error
    std::string nav_cache_dir;  // where built navigation meshes are kept; empty: none
};

class Game {
public:
    Game(const Registry& registry, const SceneLibrary& library, Settings settings, GameOptions options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Log& log() { return log_; }
    Prefs& prefs() { return *prefs_; }
    Rng& rng() { return rng_; }
    Clock& clock() { return clock_; }
    Input& input() { return input_; }
    System& system() { return system_; }
    Scenes& scenes() { return *scenes_; }
    Navigation& navigation() { return *navigation_; }
    PhysicsWorld& physics() { return *physics_; }
    const Settings& settings() const { return settings_; }
    const Registry& registry() const { return registry_; }
    GameEvents& events() { return events_; }
    Audio& audio() { return audio_; }
    AnimationStep& animation() { return animation_; }
    RenderComponents& render_components() { return render_components_; }
    // Where things are drawn this frame: between physics steps (drawing only, never game state).
    DrawnPoses& drawn_poses() { return drawn_poses_; }
    const DrawnPoses& drawn_poses() const { return drawn_poses_; }
    // The menus' keyboard and pad focus, carried out after every frame.
    const MenuFocus& menu_focus() const { return menu_focus_; }

    // The global listener volume [0, 1] that sound output is scaled by.
    float listener_volume() const { return listener_volume_; }
    void set_listener_volume(float volume) { listener_volume_ = volume; }

    // The game running now, for process-wide operations of game code that belong to no object
    // (static entry points of a component type). Null between games.
    static Game* current();

    // What a kit keeps for one game that no object of its own could hold (the simulated ad
    // network): a T made on first use, kept until the game goes (after its scenes). A new
    // game starts a new one, so nothing has to be reset by hand between games.
    template <class T>
    T& kit_state() {
        for (const KitState& s : kit_states_)
            if (*s.type == typeid(T)) return *static_cast<T*>(s.object.get());
        kit_states_.push_back({&typeid(T), {new T(), [](void* object) { delete static_cast<T*>(object); }}});
        return *static_cast<T*>(kit_states_.back().object.get());
    }

    // Runs one frame of `real_dt` seconds; a quit requested during it takes effect at its end.
    void frame(float real_dt);
    // Carries out a requested quit now: the open scene is removed with its hooks.
    void honour_quit();
    bool has_quit() const { return has_quit_; }

private:
    struct KitState {
        const std::type_info* type;
        std::unique_ptr<void, void (*)(void*)> object;
    };

    const Registry& registry_;
    Log log_;
    std::vector<KitState> kit_states_;  // outlives the scenes and services below
    Settings settings_;
    std::unique_ptr<Prefs> prefs_;
    Rng rng_;
    Clock clock_;
    Input input_;
    System system_;
    GameEvents events_;
    Audio audio_;
    AnimationStep animation_;
    DrawnPoses drawn_poses_;
    RenderComponents render_components_;  // outlives the scenes: their components leave it as they go
    MenuFocus menu_focus_;
    float listener_volume_ = 1.0f;
    bool has_quit_ = false;
    // Before the scenes: agents leave the navigation when the scenes go.
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<PhysicsWorld> physics_;  // outlives the scenes: their bodies leave it as they go
    std::unique_ptr<Scenes> scenes_;
};

}  // namespace rb
