#include "game/creatures/AnimalInitializer.h"

#include "engine/game.h"
#include "game/creatures/AnimalManager.h"

namespace rb {

void AnimalInitializer::on_enable() {
    AnimalManager* manager = AnimalManager::instance.get();
    if (!manager) {
        game().log().warning("AnimalInitializer on " + entity().name() + " finds no AnimalManager; nothing is placed");
    } else if (const TemplateRef animal = manager->ReturnCurrentAnimal()) {
        // Made at the template's own pose first, so that the copy keeps the template's rotation.
        if (Entity* copy = game().scenes().instantiate(animal)) copy->transform().set_position(transform().position());
    }
    entity().set_active(false);
}

}  // namespace rb
