#pragma once
// A point list for path movers: the children of its object, in child order, taken when it wakes.

#include <vector>

#include "engine/registry.h"

namespace rb {

class CreateAndDrawPath : public Component {
public:
    std::vector<Ref<Entity>> path;

    // When it wakes: the list is built from the children as they are then.
    void wake() override;

    const std::vector<Ref<Entity>>& ReturnPath() const { return path; }

    static void describe(Describe<CreateAndDrawPath>& d);
};

// The children of `e` in child order.
std::vector<Ref<Entity>> children_of(const Entity& e);

}  // namespace rb
