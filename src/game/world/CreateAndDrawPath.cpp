/*
 * Turns an entity's direct children into a list of references, for this component and for
 * CreatPath alike. Points nested deeper are left out, and children added later do not appear.
 */
#include "game/world/CreateAndDrawPath.h"

#include "engine/entity.h"

namespace rb {

std::vector<Ref<Entity>> children_of(const Entity& e) {
    std::vector<Ref<Entity>> list;
    list.reserve(e.child_count());
    for (const auto& child : e.children()) list.emplace_back(child.get());
    return list;
}

void CreateAndDrawPath::wake() { path = children_of(entity()); }

void CreateAndDrawPath::describe(Describe<CreateAndDrawPath>& d) { d.field<&CreateAndDrawPath::path>("path"); }

}  // namespace rb
