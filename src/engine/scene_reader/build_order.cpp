// The first job of SceneLibrary::load: build.json, the build order. It must be an object with
// one key, "scenes", a list whose place is each scene's build index (null leaves an index
// without a scene). Nothing else of the folder is read as a scene.

#include <nlohmann/json.hpp>

#include "engine/scene_file.h"
#include "engine/scene_reader/strict_json.h"

namespace rb {

using nlohmann::json;

const json* SceneLibrary::read_build_order(std::vector<SceneError>& errors) {
    const json* build = read_json_file(dir_ / "build.json", "build.json", documents_, errors);
    if (build && !(build->is_object() && build->contains("scenes") && (*build)["scenes"].is_array())) {
        errors.push_back({"build.json", "", "expected { \"scenes\": [ FILE or null, ... ] }"});
        build = nullptr;
    }
    if (build)
        for (const auto& [key, value] : build->items())
            if (key != "scenes") errors.push_back({"build.json", "/" + escape_pointer_token(key), "unknown key \"" + key + "\" (expected \"scenes\")"});
    return build;
}

}  // namespace rb
