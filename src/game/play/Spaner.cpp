#include "game/play/Spaner.h"

#include <algorithm>
#include <string>

#include "engine/game.h"
#include "game/menus/PositionManager.h"

namespace rb {

Ref<Spaner> Spaner::instance;

void Spaner::start() {
    instance = this;
    spaner = true;
    Orignaltime = SpanTimer;
    // Room for a level's horde at once: spawning allocates only past that.
    spawned_.reserve(static_cast<std::size_t>(std::clamp(max_live, 0, 64)));
}

void Spaner::update() {
    // The timer runs on game time and keeps running down while spawning is off.
    SpanTimer -= game().clock().dt();
    if (SpanTimer > 0.0f || !spaner) return;
    std::erase_if(spawned_, [](const Ref<Entity>& e) { return e.get() == nullptr; });
    // At the cap the spawn waits, due, for a creature to go.
    if (static_cast<std::int64_t>(spawned_.size()) >= max_live) return;
    SpanTimer = Orignaltime;

    const std::int32_t kinds = Rng::size_bound(Enemies.size());
    const PositionManager* positions = PositionManager::instance.get();
    Entity* set = positions ? positions->ReturnSelected() : nullptr;
    const std::int32_t places = set ? Rng::size_bound(set->child_count()) : 0;
    if (kinds == 0 || places == 0) {
        // Literal lines, written once: this step recurs every interval.
        if (!warned_) {
            warned_ = true;
            game().log().warning(kinds == 0 ? "Spaner has no enemy templates; nothing is spawned"
                                 : !positions ? "Spaner finds no PositionManager; nothing is spawned"
                                 : !set       ? "Spaner finds no chosen spawn point; nothing is spawned"
                                              : "Spaner's spawn point has no spawn places; nothing is spawned");
        }
        return;
    }
    // Both draws exclude their upper end, and the upper end is one short: the last template and
    // the last place are never used (with a single one, that one).
    const std::int32_t a = game().rng().range(0, kinds - 1);
    const std::int32_t i = game().rng().range(0, places - 1);
    const Entity* place = set->child(static_cast<std::size_t>(i));
    if (Entity* copy = game().scenes().instantiate(Enemies[static_cast<std::size_t>(a)], place->transform().position(),
                                                   glm::quat(1.0f, 0.0f, 0.0f, 0.0f)))
        spawned_.emplace_back(copy);
}

void Spaner::check(SceneCheck& report) const {
    if (max_live < 0) report.error("/max_live", "the most creatures alive at once is 0 or more, got " + std::to_string(max_live));
}

void Spaner::describe(Describe<Spaner>& d) {
    d.field<&Spaner::SpanTimer>("SpanTimer");
    d.field<&Spaner::Orignaltime>("Orignaltime");
    d.field<&Spaner::Enemies>("Enemies");
    d.field<&Spaner::spaner>("spaner");
    d.field<&Spaner::max_live>("max_live");
    d.handler<&Spaner::OnLevelComplete>("OnLevelComplete");
}

}  // namespace rb
