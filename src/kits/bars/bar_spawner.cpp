#include "kits/bars/bar_spawner.h"

#include "engine/game.h"

namespace rb {

namespace {

ProgressBar* find_bar(const Entity& e) {
    if (auto* found = e.get_component<ProgressBar>()) return found;
    for (const auto& child : e.children())
        if (auto* found = find_bar(*child)) return found;
    return nullptr;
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

void BarSpawner::describe(Describe<BarSpawner>& d) {
    d.field<&BarSpawner::bar>("bar");
    d.field<&BarSpawner::offset>("offset");
}

}  // namespace rb
