// The second job of SceneLibrary::load: the scene files the build order lists. Each must stay
// inside the scenes folder (links followed) and be an object of "entities" (a list) and
// "templates" (an object by name); a scene with a fault there is left out of the build.

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/field_json.h"
#include "engine/scene_file.h"
#include "engine/scene_reader/strict_json.h"

namespace rb {

using nlohmann::json;
namespace fs = std::filesystem;

// Expects a build order that read_build_order accepted, since "scenes" is indexed without a test.
// The list is sized first and refused entries stay null, so the other scenes keep their build
// index: with null in the middle of three, the last is still scene 2.
void SceneLibrary::read_scene_files(const json& build, std::vector<SceneError>& errors) {
    const fs::path& root = dir_;
    std::error_code ec;
    const json& list = build["scenes"];
    scenes_.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "/scenes/" + std::to_string(i);
        if (list[i].is_null()) continue;
        if (!list[i].is_string()) {
            errors.push_back({"build.json", where, std::string("expected a scene file name or null, got ") + json_kind(list[i])});
            continue;
        }
        const std::string entry = list[i].get<std::string>();
        const fs::path relative(entry);
        // Links and ".." are resolved before the comparison, and a failure lands in ec instead of
        // being thrown.
        const fs::path full = fs::weakly_canonical(root / relative, ec);
        // The paths are compared name by name, not as text: with the root /a/scenes, a file in
        // /a/scenes2 is refused although its text begins the same.
        const auto [end, _] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
        if (entry.empty() || relative.is_absolute() || ec || end != root.end() || full == root) {
            errors.push_back({"build.json", where, "\"" + entry + "\" leaves the scenes folder; give a path inside it"});
            continue;
        }
        // Errors and the SceneDoc use this resolved name, so "sub/../a.json" appears as "a.json".
        const std::string shown = fs::relative(full, root, ec).generic_string();
        const json* doc = read_json_file(full, shown, documents_, errors);
        if (!doc) continue;
        if (!doc->is_object()) {
            errors.push_back({shown, "", std::string("expected a scene object, got ") + json_kind(*doc)});
            continue;
        }
        // All faults of the file are collected before it is dropped. Both keys may be missing: an
        // empty object is a valid scene.
        bool keys_ok = true;
        for (const auto& [key, value] : doc->items())
            if (key != "entities" && key != "templates") {
                errors.push_back({shown, "/" + escape_pointer_token(key), "unknown key \"" + key + "\" in a scene (expected \"entities\" or \"templates\")"});
                keys_ok = false;
            }
        if (auto it = doc->find("entities"); it != doc->end() && !it->is_array()) {
            errors.push_back({shown, "/entities", std::string("expected a list of entities, got ") + json_kind(*it)});
            keys_ok = false;
        }
        if (auto it = doc->find("templates"); it != doc->end() && !it->is_object()) {
            errors.push_back({shown, "/templates", std::string("expected an object of templates by name, got ") + json_kind(*it)});
            keys_ok = false;
        }
        if (!keys_ok) continue;
        // The SceneDoc keeps only a pointer to the parsed document, which must therefore outlive
        // it.
        scenes_[i] = std::make_unique<SceneDoc>(SceneDoc{shown, doc});
    }
}

}  // namespace rb
