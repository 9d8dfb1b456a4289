#pragma once
// Finding the one active component of a kind in the open scene.

#include "engine/entity.h"
#include "engine/scenes.h"

namespace rb {

namespace detail {
template <class T>
T* find_active_below(const Entity& e) {
    if (!e.active_in_scene()) return nullptr;
    if (T* c = e.get_component<T>()) return c;
    for (const auto& child : e.children())
        if (T* c = find_active_below<T>(*child)) return c;
    return nullptr;
}
}  // namespace detail

// The first component of type T (or derived) on an active entity, in hierarchy order; null when
// there is none. Walks the whole scene: for wake-ups, not for every frame.
template <class T>
T* find_active_component(const Scenes& scenes) {
    for (const auto& root : scenes.roots())
        if (T* c = detail::find_active_below<T>(*root)) return c;
    return nullptr;
}

}  // namespace rb
