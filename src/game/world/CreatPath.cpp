/*
 * Places one creature on a path and later clears the path away. wake takes the child list first,
 * because start hands that list to the new creature's Movenav. From then on update only watches
 * for the path to run out of children.
 */
#include "game/world/CreatPath.h"

#include "engine/game.h"
#include "game/creatures/AnimalManager.h"
#include "game/creatures/Movenav.h"
#include "game/world/CreateAndDrawPath.h"

namespace rb {

void CreatPath::wake() { Creatpath = children_of(entity()); }

void CreatPath::start() {
    AnimalManager* manager = AnimalManager::instance.get();
    if (!manager) {
        game().log().warning("CreatPath on " + entity().name() + " finds no AnimalManager; no creature is placed");
        return;
    }
    const TemplateRef creature = manager->ReturnCurrentAnimal();
    if (!creature) return;
    const Entity* pose = DINOPOS.get();
    if (!pose) {
        game().log().warning("CreatPath on " + entity().name() + " has no DINOPOS; no creature is placed");
        return;
    }
    Entity* copy =
        game().scenes().instantiate(creature, pose->transform().position(), pose->transform().rotation());
    if (!copy) return;
    // A creature without a Movenav still stays in the scene; it just gets no points.
    if (Movenav* walker = copy->get_component<Movenav>()) walker->AssaignPath(Creatpath);
    else game().log().warning("the creature " + copy->name() + " has no Movenav; it gets no path");
}

void CreatPath::update() {
    // The live child count is tested, not Creatpath, whose size stays as it was at wake even after
    // children are removed.
    if (removing_ || entity().child_count() > 0) return;
    // Without a parent the empty path is left in place.
    if (Entity* parent = entity().parent()) {
        // This object lives on during the 3 s delay, so without the flag each frame would ask for
        // the removal again.
        removing_ = true;
        game().scenes().remove(*parent, 3.0f);
    }
}

void CreatPath::describe(Describe<CreatPath>& d) {
    d.field<&CreatPath::Creatpath>("Creatpath");
    d.field<&CreatPath::DINOPOS>("DINOPOS");
}

}  // namespace rb
