#pragma once
// Scene files: the build order, the scenes and the templates, read strictly. Every error names
// the file, the place in it (a JSON pointer) and what was expected; nothing of a scene with an
// error runs. The jobs of load, and the builder every build goes through, are in scene_reader/.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset_files.h"
#include "engine/audio/clip_library.h"
#include "engine/entity.h"
#include "engine/render/height_map.h"
#include "engine/render/mesh_data.h"

namespace rb {

class Registry;
class Settings;

struct SceneError {
    std::string file;     // relative to the scenes folder
    std::string pointer;  // JSON pointer inside the file; empty for the whole file
    std::string message;
    std::string text() const;
};

struct TemplateAsset {
    std::string name;
    std::string file;
    std::string pointer;  // where the template's entity stands in its file
    const nlohmann::json* node = nullptr;
    int scene = -1;  // the build index of the scene that defines it; -1 for shared templates
};

class SceneLibrary {
public:
    // Reads build.json in `dir`, every scene it lists and every template, and builds each once to
    // check it. Every error found is appended to `errors`; the library is usable only without errors.
    static std::unique_ptr<SceneLibrary> load(const std::filesystem::path& dir, const Registry& registry,
                                              std::vector<SceneError>& errors);
    // The same, with the deployment settings that string fields may name as { "setting": NAME }.
    // `settings` must outlive the library.
    static std::unique_ptr<SceneLibrary> load(const std::filesystem::path& dir, const Registry& registry,
                                              const Settings& settings, std::vector<SceneError>& errors);
    ~SceneLibrary();

    // Limits that keep every walk over a document or an entity tree shallow: deeper input is an
    // error at the place where it goes too deep.
    static constexpr std::size_t max_json_depth = 256;  // objects and lists inside each other, in any file
    static constexpr int max_entity_depth = 100;                 // entities and placements inside each other
    static constexpr std::size_t max_scene_entities = 10'000;  // in one scene or template, copies included

    bool has_scene(int index) const;
    // The file (relative to the scenes folder) and document of scene `index`, for checks that
    // look at a whole scene and name places in it; null where the build has no scene.
    const nlohmann::json* scene_document(int index, std::string* file = nullptr) const;
    int build_size() const { return static_cast<int>(scenes_.size()); }
    // The entities of a scene, built from its file and not yet in any world.
    std::vector<std::unique_ptr<Entity>> build_scene(int index) const;
    std::unique_ptr<Entity> build_template(const TemplateAsset& asset) const;
    // A shared template, or one of scene `scene`'s own.
    const TemplateAsset* find_template(std::string_view name, int scene = -1) const;
    // The sound clips of the folder's sounds/.
    const ClipLibrary& clips() const { return clips_; }

private:
    struct SceneDoc {
        std::string file;
        const nlohmann::json* root = nullptr;
    };
    friend class SceneBuilder;
    SceneLibrary(const std::filesystem::path& dir, const Registry& registry, const Settings& settings);

    // The jobs of load, in their order; each appends the errors it finds and goes on.
    // build.json: the build order (scene_reader/build_order.cpp); null when it cannot be used.
    const nlohmann::json* read_build_order(std::vector<SceneError>& errors);
    // The scene files it lists, each inside the scenes folder (scene_reader/scene_documents.cpp).
    void read_scene_files(const nlohmann::json& build, std::vector<SceneError>& errors);
    // Templates: the shared ones of templates/, then each scene's own, under one naming rule
    // (scene_reader/templates.cpp). `shared` maps a shared template's name to where it stands.
    using TemplatePlaces = std::map<std::string, std::string>;
    void read_shared_templates(TemplatePlaces& shared, std::vector<SceneError>& errors);
    void read_scene_templates(TemplatePlaces& shared, std::vector<SceneError>& errors);
    void add_template(TemplatePlaces& shared, std::string name, std::string file, std::string pointer,
                      const nlohmann::json* node, int scene, std::vector<SceneError>& errors);
    // The sound clips of sounds/, which scenes are checked against; then every template and
    // every scene built once to check it, each scene's build kept for its first opening
    // (scene_reader/first_builds.cpp).
    void read_clips(std::vector<SceneError>& errors);
    void build_first(std::vector<SceneError>& errors);
    // See SceneCheck::asset_problem.
    std::string asset_problem(std::string_view file, AssetKind kind) const;

    std::filesystem::path dir_;
    const Registry& registry_;
    const Settings& settings_;
    std::vector<std::unique_ptr<nlohmann::json>> documents_;
    std::vector<std::unique_ptr<SceneDoc>> scenes_;  // by build index; null where the build has none
    std::vector<std::unique_ptr<TemplateAsset>> templates_;
    // The same by name, in the order above: placements look templates up by name.
    std::map<std::string, std::vector<const TemplateAsset*>, std::less<>> templates_by_name_;
    ClipLibrary clips_;
    // Terrain heights, read when a scene check first asks for them.
    mutable HeightMapLibrary height_maps_;
    // OBJ meshes that mesh colliders take from renderers, read when a scene check first asks.
    mutable MeshLibrary meshes_;
    // The files scenes name, each measured once: what is wrong with it, by kind and path.
    AssetFiles assets_;
    mutable std::map<std::pair<AssetKind, std::string>, std::string, std::less<>> asset_problems_;
    // Each scene was built once to check it; its first opening takes that build.
    mutable std::vector<std::vector<std::unique_ptr<Entity>>> first_builds_;
};

}  // namespace rb
