#pragma once
// Measuring template copies before they are built (see TemplateShapes), so that the builds of
// SceneLibrary::load refuse a placement that goes too deep or makes too many entities at once.

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene_file.h"

namespace rb {

// How deep and how large one copy of a template is, measured on the documents before anything is
// built, so that a placement that would go too deep or make too many entities is refused at
// once instead of being built up to the limit for every template that places it. Both measures
// stop growing just past their limits. Each template is measured once per scene.
struct TemplateShape {
    int depth = 0;             // levels of entities and placements, the copy's root included
    std::size_t entities = 0;  // entities in one copy
};

class TemplateShapes {
public:
    explicit TemplateShapes(const SceneLibrary& library) : library_(library) {}

    TemplateShape of(const TemplateAsset& asset, int scene) {
        bool cut = false;
        return measure(asset, scene, cut, 0);
    }

private:
    static constexpr int deepest = SceneLibrary::max_entity_depth + 1;
    static constexpr std::size_t most = SceneLibrary::max_scene_entities + 1;
    // Levels the walk goes down at most, across templates: past this the walk is cut short, so
    // it stays shallow whatever the documents hold. A cut seen from a template whose root stands
    // at least `deepest` levels above it is past the depth limit for certain.
    static constexpr std::size_t lowest = 2 * static_cast<std::size_t>(deepest);

    // `at`: the level of the template's root in the walk.
    TemplateShape measure(const TemplateAsset& asset, int scene, bool& cut, std::size_t at);
    TemplateShape walk(const nlohmann::json& node, int scene, bool& cut, std::size_t at);

    const SceneLibrary& library_;
    std::map<std::pair<const TemplateAsset*, int>, TemplateShape> memo_;
    std::vector<const TemplateAsset*> active_;  // being measured, outermost first
};

}  // namespace rb
