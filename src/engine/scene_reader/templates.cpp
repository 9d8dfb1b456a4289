// The third and fourth jobs of SceneLibrary::load: the templates. Shared ones first, one per
// file templates/NAME.json (in name order; a file that leads out of the folder is an error),
// then each scene's own, its "templates" object in build order. A shared name is given once;
// a scene's own template may repeat another scene's name, never a shared one.

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene_file.h"
#include "engine/scene_reader/strict_json.h"

namespace rb {

using nlohmann::json;
namespace fs = std::filesystem;

void SceneLibrary::add_template(TemplatePlaces& shared, std::string name, std::string file, std::string pointer,
                                const json* node, int scene, std::vector<SceneError>& errors) {
    const std::string here = pointer.empty() ? file : file + " " + pointer;
    auto clash = shared.find(name);
    if (clash != shared.end() && (scene == -1 || clash->second.rfind("templates/", 0) == 0)) {
        errors.push_back({file, pointer, "template name \"" + name + "\" is already defined in " + clash->second + "; names must be unique"});
        return;
    }
    if (scene == -1) shared.emplace(name, here);
    templates_.push_back(std::make_unique<TemplateAsset>(TemplateAsset{std::move(name), std::move(file), std::move(pointer), node, scene}));
    templates_by_name_[templates_.back()->name].push_back(templates_.back().get());
}

void SceneLibrary::read_shared_templates(TemplatePlaces& shared, std::vector<SceneError>& errors) {
    std::error_code ec;
    const fs::path template_dir = dir_ / "templates";
    if (!fs::is_directory(template_dir, ec)) return;
    std::vector<fs::path> files;
    const fs::path inside = fs::canonical(template_dir, ec);
    std::error_code walk;  // a folder that fails while listed ends the listing, as an empty one
    for (fs::directory_iterator it(template_dir, walk), end; !walk && it != end; it.increment(walk)) {
        const fs::directory_entry& entry = *it;
        if (entry.path().extension() != ".json") continue;
        const fs::path target = fs::weakly_canonical(entry.path(), ec);
        if (ec || target.parent_path() != inside) {
            errors.push_back({"templates/" + entry.path().filename().string(), "",
                              "leaves the templates folder; keep template files inside it"});
            continue;
        }
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string shown = "templates/" + file.filename().string();
        if (const json* doc = read_json_file(file, shown, documents_, errors))
            add_template(shared, file.stem().string(), shown, "", doc, -1, errors);
    }
}

void SceneLibrary::read_scene_templates(TemplatePlaces& shared, std::vector<SceneError>& errors) {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (!scenes_[i]) continue;
        const SceneDoc& doc = *scenes_[i];
        if (auto it = doc.root->find("templates"); it != doc.root->end())
            for (const auto& [name, node] : it->items())
                add_template(shared, name, doc.file, "/templates/" + escape_pointer_token(name), &node, static_cast<int>(i), errors);
    }
}

}  // namespace rb
