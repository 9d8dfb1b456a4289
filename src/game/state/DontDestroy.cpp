/*
 * Counts the entities with this tag on waking: a lone one sees 1 and is kept, a second sees 2 and
 * is removed.
 */
#include "game/state/DontDestroy.h"

#include "engine/game.h"

namespace rb {

void DontDestroy::wake() {
    Scenes& scenes = game().scenes();
    if (scenes.count_by_tag(entity().tag()) < 2) {
        game().log().info("ELSE");
        scenes.keep_on_scene_change(entity());
    } else {
        game().log().info("IF");
        scenes.remove(entity());
    }
}

}  // namespace rb
