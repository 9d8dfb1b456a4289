#include "kits/bars/bar_spawner.h"

#include "engine/game.h"
#include "engine/render/camera.h"

namespace rb {

namespace {

ProgressBar* find_bar(const Entity& e) {
    if (auto* found = e.get_component<ProgressBar>()) return found;
    for (const auto& child : e.children())
        if (auto* found = find_bar(*child)) return found;
    return nullptr;
}

// Every creature's bar asks for the active camera each frame: the first bar of a frame looks it
// up, the others of that frame reuse it, so all bars of a frame turn to the same camera.
struct FrameCamera {
    const Game* game = nullptr;
    double frame_start = -1.0;  // the game's unscaled time when it was looked up
    Ref<Camera> camera;
};

const Camera* camera_of_this_frame(Game& game) {
    static FrameCamera cached;
    const double now = game.clock().unscaled_time();
    if (cached.game != &game || cached.frame_start != now || !cached.camera) {
        cached.game = &game;
        cached.frame_start = now;
        cached.camera = active_camera(game.scenes());
    }
    return cached.camera.get();
}

}  // namespace

void BarSpawner::wake() {
    if (!bar) {
        game().log().warning("BarSpawner on " + entity().name() + " has no bar template; no bar is shown");
        return;
    }
    Entity* copy = game().scenes().instantiate(bar, &entity());
    if (!copy) return;
    copy->transform().set_local_position(offset);
    instance_ = copy;
    bar_ = find_bar(*copy);
    if (!bar_) game().log().warning("BarSpawner on " + entity().name() + ": the bar template holds no ProgressBar");
}

void BarSpawner::late_update() {
    Entity* copy = instance_.get();
    if (!copy) return;
    if (const Camera* camera = camera_of_this_frame(game())) copy->transform().set_rotation(camera->transform().rotation());
}

void BarSpawner::describe(Describe<BarSpawner>& d) {
    d.field<&BarSpawner::bar>("bar");
    d.field<&BarSpawner::offset>("offset");
}

}  // namespace rb
