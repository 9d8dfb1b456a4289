/*
 * Publishes the active task through a shared reference that the static queries read, and on its
 * first update switches off the player vehicles other than its own.
 */
#include "game/play/LevelTask.h"

#include <algorithm>

#include "engine/entity.h"
#include "engine/game.h"
#include "kits/vehicle/vehicle.h"

namespace rb {

Ref<LevelTask> LevelTask::current;

void LevelTask::on_enable() {
    current = this;
    if (Label* line = label.get()) line->text = text;
}

void LevelTask::on_disable() {
    // Another task may have been enabled before this one is disabled, and its claim must survive.
    if (current.get() == this) current = nullptr;
}

namespace {

// Switches off every active vehicle tagged "Player" in the tree but `keep` (and its parts).
void stand_down(const std::vector<std::unique_ptr<Entity>>& level, const Entity* keep) {
    for (const auto& e : level) {
        // Skipping the kept entity leaves its whole subtree untouched.
        if (e.get() == keep || !e->active_in_scene()) continue;
        if (e->tag() == "Player" && e->get_component<Vehicle>()) e->set_active(false);
        else stand_down(e->children(), keep);
    }
}

}  // namespace

void LevelTask::update() {
    if (stood_down_) return;
    // Set before the vehicle is looked at, so one assigned after the first update triggers no
    // stand-down.
    stood_down_ = true;
    if (const Entity* own = vehicle.get()) stand_down(game().scenes().roots(), own);
}

std::optional<std::int32_t> LevelTask::missions_for(std::int32_t level) {
    const LevelTask* task = current.get();
    if (!task || task->missions.empty()) return std::nullopt;
    const std::size_t last = task->missions.size() - 1;
    // With three entries, level 0 or 1 takes entry 0, level 2 takes entry 1 and level 9 is held at
    // entry 2.
    const std::size_t index = level < 1 ? 0 : std::min(static_cast<std::size_t>(level - 1), last);
    return task->missions[index];
}

void LevelTask::describe(Describe<LevelTask>& d) {
    d.field<&LevelTask::text>("text");
    d.field<&LevelTask::label>("label");
    d.field<&LevelTask::timeout_fails>("timeout_fails");
    d.field<&LevelTask::missions>("missions");
    d.field<&LevelTask::keep_routes>("keep_routes");
    d.field<&LevelTask::vehicle>("vehicle");
    d.static_field<&LevelTask::current>("current");
}

}  // namespace rb
