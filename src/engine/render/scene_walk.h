#pragma once
// Visits the enabled components of type T on active entities in hierarchy order, without
// allocating: the renderer walks the scene this way every frame. `visit` returns false to stop.

#include <memory>
#include <vector>

#include "engine/entity.h"
#include "engine/scenes.h"

namespace rb {

namespace detail {
template <class T, class Visit>
bool walk_active(const std::vector<std::unique_ptr<Entity>>& level, Visit& visit) {
    for (const auto& e : level) {
        if (!e->active_in_scene()) continue;
        for (const auto& c : e->components())
            if (auto* typed = dynamic_cast<T*>(c.get()); typed && typed->enabled())
                if (!visit(*typed)) return false;
        if (!walk_active<T>(e->children(), visit)) return false;
    }
    return true;
}
}  // namespace detail

template <class T, class Visit>
void for_each_active(const Scenes& scenes, Visit&& visit) {
    detail::walk_active<T>(scenes.roots(), visit);
}

}  // namespace rb
