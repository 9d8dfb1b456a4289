/*
 * Works out a copy's depth and entity count through two methods that call each other: `measure`
 * handles one template, with the memo and the list of those in progress, and `walk` goes through
 * its nodes, handing each placement back to `measure`. The `cut` flag travels upwards to tell
 * whether a result was shortened.
 */
#include "engine/scene_reader/template_shapes.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

namespace rb {

using nlohmann::json;

TemplateShape TemplateShapes::measure(const TemplateAsset& asset, int scene, bool& cut, std::size_t at) {
    const auto key = std::make_pair(&asset, scene);
    if (auto known = memo_.find(key); known != memo_.end()) return known->second;
    // A template inside its own copy: the builder reports it where it is placed.
    if (std::find(active_.begin(), active_.end(), &asset) != active_.end()) return {};
    active_.push_back(&asset);
    bool cut_below = false;
    const TemplateShape shape = walk(*asset.node, scene, cut_below, at);
    active_.pop_back();
    // A shortened result is kept only for a root at level `deepest` or above; lower down it
    // depends on where the walk began, so the caller is told instead.
    if (!cut_below || at + static_cast<std::size_t>(deepest) <= lowest) memo_[key] = shape;
    else cut = true;
    return shape;
}

TemplateShape TemplateShapes::walk(const json& node, int scene, bool& cut, std::size_t at) {
    if (at >= lowest) {
        cut = true;
        return {deepest, 1};
    }
    if (!node.is_object()) return {};
    if (auto t = node.find("template"); t != node.end()) {
        const TemplateAsset* asset = t->is_string() ? library_.find_template(t->get_ref<const std::string&>(), scene) : nullptr;
        if (!asset) return {};
        const TemplateShape inner = measure(*asset, scene, cut, at + 1);
        // A placement adds a level but no entity: an inner {3, 5} becomes {4, 5}.
        return {std::min(deepest, inner.depth + 1), inner.entities};
    }
    TemplateShape shape{1, 1};
    if (auto children = node.find("children"); children != node.end() && children->is_array())
        for (const json& child : *children) {
            const TemplateShape inner = walk(child, scene, cut, at + 1);
            shape.depth = std::max(shape.depth, std::min(deepest, inner.depth + 1));
            shape.entities = std::min(most, shape.entities + inner.entities);
        }
    return shape;
}

}  // namespace rb
