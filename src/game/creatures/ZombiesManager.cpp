/*
 * Draws a random creature template from one of three lists, one per strength tier. The three
 * request methods differ only in the list and the name they pass to pick, which makes the draw.
 */
#include "game/creatures/ZombiesManager.h"

#include <string>

#include "engine/game.h"

namespace rb {

Ref<ZombiesManager> ZombiesManager::instance;

TemplateRef ZombiesManager::pick(const std::vector<TemplateRef>& tier, const char* name) {
    // With four templates the draw gives index 0, 1 or 2. With two it can only give 0.
    const std::int32_t count = Rng::size_bound(tier.size());
    if (count == 0) {
        game().log().warning(std::string("ZombiesManager has no templates in ") + name + "; none is returned");
        return {};
    }
    // The draw excludes its upper end, which is already one short of the count.
    return tier[static_cast<std::size_t>(game().rng().range(0, count - 1))];
}

void ZombiesManager::describe(Describe<ZombiesManager>& d) {
    d.field<&ZombiesManager::averageZombies>("averageZombies");
    d.field<&ZombiesManager::midumZombies>("midumZombies");
    d.field<&ZombiesManager::strongZombie>("strongZombie");
    d.handler<&ZombiesManager::ReturnAvergarZombie>("ReturnAvergarZombie");
    d.handler<&ZombiesManager::ReturnMidumZombie>("ReturnMidumZombie");
    d.handler<&ZombiesManager::ReturnStrongZombie>("ReturnStrongZombie");
}

}  // namespace rb
