// The scene library: what SceneLibrary::load reads, in the order of its jobs, and the builds of
// scenes and template copies from it once read. Each job has a file of its own under
// scene_reader/; the builder, which every build goes through, is SceneBuilder.

#include "engine/scene_file.h"

#include <nlohmann/json.hpp>

#include "engine/scene_reader/scene_builder.h"
#include "engine/settings.h"

namespace rb {

using nlohmann::json;
namespace fs = std::filesystem;

std::string SceneError::text() const {
    std::string out = file;
    if (!pointer.empty()) out += ": " + pointer;
    return out + ": " + message;
}

SceneLibrary::SceneLibrary(const fs::path& dir, const Registry& registry, const Settings& settings)
    : dir_(dir), registry_(registry), settings_(settings), height_maps_(dir), meshes_(dir), assets_(dir) {}

// Defined here because SceneDoc is complete here: destroying the scene list through its unique
// pointers needs the full type.
SceneLibrary::~SceneLibrary() = default;

std::string SceneLibrary::asset_problem(std::string_view file, AssetKind kind) const {
    std::pair<AssetKind, std::string> key{kind, std::string(file)};
    if (auto it = asset_problems_.find(key); it != asset_problems_.end()) return it->second;
    std::string problem;
    assets_.check(file, kind, problem);
    asset_problems_.emplace(std::move(key), problem);
    return problem;
}

bool SceneLibrary::has_scene(int index) const {
    // The range is tested first, as negative numbers must not reach the cast. An index in range
    // can still hold no scene: a null in build.json, or a file that could not be used.
    return index >= 0 && index < build_size() && scenes_[static_cast<std::size_t>(index)] != nullptr;
}

// At most one template fits. A scene may not reuse a shared name, and keys within one scene are
// unique, but two scenes may each define the same name, which is why a name maps to a list. With
// `scene` -1 only shared templates match.
const TemplateAsset* SceneLibrary::find_template(std::string_view name, int scene) const {
    const auto named = templates_by_name_.find(name);
    if (named == templates_by_name_.end()) return nullptr;
    for (const TemplateAsset* t : named->second)
        if (t->scene == -1 || t->scene == scene) return t;
    return nullptr;
}

const json* SceneLibrary::scene_document(int index, std::string* file) const {
    if (!has_scene(index)) return nullptr;
    const SceneDoc& doc = *scenes_[static_cast<std::size_t>(index)];
    if (file) *file = doc.file;
    return doc.root;
}

std::vector<std::unique_ptr<Entity>> SceneLibrary::build_scene(int index) const {
    if (!has_scene(index)) return {};
    auto& cached = first_builds_[static_cast<std::size_t>(index)];
    // Hands out the tree built during loading and leaves the slot empty, so the next call builds a
    // fresh one. A scene without entities looks the same as a used slot and is simply built again.
    if (!cached.empty()) return std::move(cached);
    const SceneDoc& doc = *scenes_[static_cast<std::size_t>(index)];
    std::vector<SceneError> errors;  // the scene was checked when the library was read
    SceneErrorList list(errors);
    SceneBuilder builder(*this, list, index);
    return builder.scene(doc.file, *doc.root);
}

std::unique_ptr<Entity> SceneLibrary::build_template(const TemplateAsset& asset) const {
    std::vector<SceneError> errors;  // templates were checked when the library was read
    SceneErrorList list(errors);
    // The asset's own scene decides which names its placements can find; for a shared template, -1
    // limits them to other shared ones.
    SceneBuilder builder(*this, list, asset.scene);
    std::unique_ptr<Entity> copy = builder.template_copy(asset);
    std::vector<std::unique_ptr<Entity>> none;
    // No roots are needed, since paths in a template start at the copy itself. The call must still
    // be made: it sets the references and runs the checks.
    builder.resolve(none);
    return copy;
}

std::unique_ptr<SceneLibrary> SceneLibrary::load(const fs::path& dir, const Registry& registry, std::vector<SceneError>& errors) {
    // Static, so a library made with it can refer to it for as long as the program runs.
    static const Settings none;
    return load(dir, registry, none, errors);
}

std::unique_ptr<SceneLibrary> SceneLibrary::load(const fs::path& dir, const Registry& registry, const Settings& settings,
                                                 std::vector<SceneError>& errors) {
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    if (ec) {
        errors.push_back({dir.string(), "", "the scenes folder cannot be opened: " + ec.message()});
        return nullptr;
    }
    auto library = std::unique_ptr<SceneLibrary>(new SceneLibrary(root, registry, settings));
    SceneLibrary& lib = *library;
    // Each job appends what it finds wrong and goes on: one reading reports every error.
    if (const json* build = lib.read_build_order(errors)) lib.read_scene_files(*build, errors);
    TemplatePlaces shared;
    lib.read_shared_templates(shared, errors);
    lib.read_scene_templates(shared, errors);
    lib.read_clips(errors);
    lib.build_first(errors);
    return library;
}

}  // namespace rb
