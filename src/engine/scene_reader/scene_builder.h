#pragma once
// Building entities from the nodes of scene and template files: the checking builds of
// SceneLibrary::load (every template alone, then every scene) and every later build of a scene
// or a template copy. The first pass makes entities and components and reads plain values;
// references are resolved in a second pass, once every entity exists; then the types with a
// scene check look at their components.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/scene_reader/strict_json.h"
#include "engine/scene_reader/template_shapes.h"

namespace rb {

// Errors found by the builders, each reported once: a fault inside a template shows in its own
// check and again in every copy a scene places. A set keeps the check cheap when a file holds
// thousands of errors.
class SceneErrorList {
public:
    explicit SceneErrorList(std::vector<SceneError>& out) : out_(out) {
        for (const SceneError& e : out) seen_.insert(key(e.file, e.pointer, e.message));
    }
    void add(const std::string& file, std::string pointer, std::string message) {
        if (seen_.insert(key(file, pointer, message)).second) out_.push_back({file, std::move(pointer), std::move(message)});
    }

private:
    static std::string key(const std::string& file, const std::string& pointer, const std::string& message) {
        return file + '\0' + pointer + '\0' + message;
    }
    std::vector<SceneError>& out_;
    std::set<std::string, std::less<>> seen_;
};

// Builds entities from scene and template nodes. The first pass makes entities and components
// and reads plain values; references are resolved in a second pass, once every entity exists.
class SceneBuilder {
public:
    using json = nlohmann::json;

    // `shapes` measures templates before they are placed; null for the builds of a library that
    // was read without errors.
    SceneBuilder(const SceneLibrary& library, SceneErrorList& errors, int scene, TemplateShapes* shapes = nullptr)
        : library_(library), registry_(library.registry_), errors_(errors), scene_(scene), shapes_(shapes) {}

    std::unique_ptr<Entity> template_copy(const TemplateAsset& asset);

    // The top-level entities of a scene file, references resolved.
    std::vector<std::unique_ptr<Entity>> scene(const std::string& file, const json& root);

    // Errors this builder found, counting ones an earlier build had already reported.
    std::size_t found() const { return found_; }

    // Second pass: every path is looked up among `roots` (or inside its template copy).
    void resolve(const std::vector<std::unique_ptr<Entity>>& roots);

private:
    // Where a value stands: a chain up to the node the build started from. The JSON pointer text
    // is made only when an error or a reference needs it, so reading a large scene builds no
    // strings for the values that are fine. A Place must not outlive the Place it came from.
    struct Place {
        const std::string* file;
        const std::string* base;  // the pointer of the start node; null below it
        const Place* parent;
        std::string_view key;
        std::size_t index;
        bool is_index;
        Entity* template_root;  // the copy that "." names; null outside templates

        static Place root(const std::string& file, const std::string& pointer) {
            return {&file, &pointer, nullptr, {}, 0, false, nullptr};
        }
        Place at(std::string_view token) const { return {file, nullptr, this, token, 0, false, template_root}; }
        Place at(std::size_t i) const { return {file, nullptr, this, {}, i, true, template_root}; }
        std::string pointer() const {
            if (base) return *base;
            return parent->pointer() + "/" + (is_index ? std::to_string(index) : escape_pointer_token(key));
        }
    };
    // A component whose type checks itself once the file's entities and references exist.
    struct Check {
        Component* component;
        std::string file;
        std::string pointer;  // of the component
    };
    class CheckReport final : public SceneCheck {
    public:
        CheckReport(SceneBuilder& builder, const Check& check) : builder_(builder), check_(check) {}
        void error(std::string_view pointer, std::string message) override {
            std::string at = check_.pointer;
            // A bare field name ("size") is taken as that field's pointer ("/size").
            if (!pointer.empty()) at += (pointer.front() == '/' ? "/fields" : "/fields/") + std::string(pointer);
            builder_.error(check_.file, std::move(at), std::move(message));
        }
        const Registry& registry() const override { return builder_.registry_; }
        const ClipLibrary& clips() const override { return builder_.library_.clips_; }
        std::shared_ptr<const HeightMap> height_map(std::string_view file, std::string& error) const override {
            return builder_.library_.height_maps_.get(file, error);
        }
        std::shared_ptr<const MeshData> mesh_file(std::string_view file, std::string& error) const override {
            // A file beyond the limits of meshes (or outside the folder) is not read at all.
            if (std::string problem = builder_.library_.asset_problem(file, AssetKind::mesh); !problem.empty()) {
                error = problem;
                return nullptr;
            }
            return builder_.library_.meshes_.get(file, error);
        }
        std::string asset_problem(std::string_view file, AssetKind kind) const override {
            return builder_.library_.asset_problem(file, kind);
        }

    private:
        SceneBuilder& builder_;
        const Check& check_;
    };
    void run_checks();

    struct Fixup {
        std::string file;
        std::string pointer;  // of the "ref" or "target" value
        Entity* template_root;
        std::string path;
        const ValueType* type;
        void* slot;
        const TypeInfo* component;       // component refs and clicks: the type named in the file
        const HandlerInfo* handler;      // clicks
        std::int32_t arg;
    };

    void error(const Place& place, std::string message) { error(*place.file, place.pointer(), std::move(message)); }
    void error(const std::string& file, std::string pointer, std::string message);

    // A number beyond float range has no float value (converting it is undefined): an error at
    // its own place. `n` is 0 for a single number, else the length of a list of numbers; values of
    // another shape pass here and are left to the type check.
    bool floats_fit(const json& v, const Place& place, std::size_t n);

    bool check_keys(const json& node, const Place& place, std::initializer_list<std::string_view> allowed, const char* what);

    bool read_vec3(const json& v, const Place& place, glm::vec3& out);

    // name, tag, active, position, rotation, scale: on a plain entity and beside a template
    void read_pose_keys(const json& node, const Place& place, Entity& e);

    std::unique_ptr<Entity> build_entity(const json& node, const Place& place, int depth);

    static std::string too_deep();
    static std::string too_many();

    std::unique_ptr<Entity> build_plain_entity(const json& node, const Place& place, int depth);

    std::unique_ptr<Entity> place_template(const json& node, const Place& place, int depth);

    std::unique_ptr<Entity> build_template(const TemplateAsset& asset, const Place& place, const json& overrides, int depth);

    std::string known_templates() const;

    void read_component(const json& node, const Place& place, Entity& e);

    // Types with a scene check look at their component once the file's entities and references
    // exist (run_checks), and only when its fields read cleanly.
    void check_components(Entity& e, const Place& components, const std::vector<std::size_t>& file_index,
                          const std::vector<bool>& clean);

    std::vector<std::string> type_names() const;

    void mismatch(const ValueType& type, const json& v, const Place& place);

    // A path in a ref: "." and "./..." inside templates, names from a top-level entity elsewhere.
    bool check_path(const json& v, const Place& place);

    bool in_template(const Place& place) const;

    void read_value(const ValueType& type, void* slot, const json& v, const Place& place);

    // { "setting": NAME }: the value of a deployment setting, so ids and addresses stay out of scenes.
    void read_setting(const json& v, const Place& place, std::string& out);

    void read_click(const json& v, const Place& place, ClickBinding* binding);

    void resolve_one(const Fixup& f, const std::vector<std::unique_ptr<Entity>>& roots);

    const SceneLibrary& library_;
    const Registry& registry_;
    SceneErrorList& errors_;
    int scene_;
    std::vector<Fixup> fixups_;
    std::vector<Check> checks_;
    std::vector<const TemplateAsset*> building_;  // templates whose copies are being made, outermost first
    std::size_t found_ = 0;
    TemplateShapes* shapes_;
    int entity_depth_ = 0;       // entities and placements being built, inside each other
    std::size_t entities_ = 0;   // entities this build has made
    bool too_many_told_ = false;
};

}  // namespace rb
