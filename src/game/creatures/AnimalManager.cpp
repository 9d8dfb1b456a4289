/*
 * Turns the stored level type into an index into `Animals` and hands out the template there.
 * wake() sets the starting index, and each request reads the type again. Types 10 and 13 draw a
 * new index into `current`; for other types `current` stays as it was.
 */
#include "game/creatures/AnimalManager.h"

#include <string>

#include "engine/game.h"
#include "game/state/StringKeys.h"

namespace rb {

Ref<AnimalManager> AnimalManager::instance;

void AnimalManager::wake() {
    current = 0;
    instance = this;
    const std::int32_t type = game().prefs().get_int(StringKeys::Key_LevelType, 0);
    // Negative types pass this test too; the request then finds no template at that index.
    if (type <= 9) current = type;
}

TemplateRef AnimalManager::ReturnCurrentAnimal() {
    whattoload = game().prefs().get_int(StringKeys::Key_LevelType, 0);
    if (whattoload == 10) current = game().rng().range(0, 9);
    if (whattoload == 13) current = game().rng().range(0, game().prefs().get_int(StringKeys::Key_Level_TypeOverAll, 0));
    // The negative test comes first, so the cast to an unsigned size only sees valid values. A
    // stored type of -1 ends here, as does any index when `Animals` is empty.
    if (current < 0 || static_cast<std::size_t>(current) >= Animals.size()) {
        game().log().warning("AnimalManager has no template " + std::to_string(current) + " (it has " +
                             std::to_string(Animals.size()) + "); nothing is placed");
        return {};
    }
    return Animals[static_cast<std::size_t>(current)];
}

void AnimalManager::describe(Describe<AnimalManager>& d) {
    d.field<&AnimalManager::Animals>("Animals");
    d.field<&AnimalManager::whattoload>("Whattoload");
    d.field<&AnimalManager::current>("current");
    d.handler<&AnimalManager::ReturnCurrentAnimal>("ReturnCurrentAnimal");
}

}  // namespace rb
