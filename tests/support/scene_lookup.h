#pragma once
// Lookups into a test's open scene that stop the test when the fixture lacks what it names.

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/scenes.h"

namespace rb::test {

inline Entity& entity_at(const Scenes& scenes, std::string_view path) {
    Entity* e = scenes.find(path);
    if (!e) throw std::logic_error("the fixture scene has no entity at " + std::string(path));
    return *e;
}

template <class T>
T& component_at(const Scenes& scenes, std::string_view path) {
    T* c = entity_at(scenes, path).get_component<T>();
    if (!c) throw std::logic_error("the fixture entity " + std::string(path) + " lacks the component asked for");
    return *c;
}

}  // namespace rb::test
