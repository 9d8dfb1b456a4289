#pragma once
// A small map of the ground around an entity, seen from above and turned with it so straight
// ahead is up: the entity at the middle, the target it is sent to, and the entities of a tag
// (the creatures) within `range`. The window draws it inside its entity's Rect; headless runs
// keep it as data.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/entity.h"
#include "engine/registry.h"

namespace rb {

class MiniMap : public Component {
public:
    Ref<Entity> centre;                // the map's middle; none: the first active entity tagged `centre_tag`
    std::string centre_tag = "Player";
    Ref<Entity> target;                // marked on the map, or at its edge toward it when farther; set by code
    std::string marker_tag = "Enemy";  // entities of this tag within range are dots
    float range = 80.0f;               // [m, > 0] from the middle to the map's edge

    // Where `point` lies on the map around `middle`, whose forward is `forward`: x to the right,
    // y down, 1 at the edge (beyond 1: off the map). Straight ahead is up; a forward pointing
    // straight up or down counts as +z.
    glm::vec2 place(const glm::vec3& middle, const glm::vec3& forward, const glm::vec3& point) const;

    static void describe(Describe<MiniMap>& d);
};

}  // namespace rb
