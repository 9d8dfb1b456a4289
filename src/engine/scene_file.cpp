#include "engine/scene_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/field_json.h"
#include "engine/registry.h"
#include "engine/settings.h"
#include "engine/text.h"

namespace rb {

using nlohmann::json;
namespace fs = std::filesystem;

std::string SceneError::text() const {
    std::string out = file;
    if (!pointer.empty()) out += ": " + pointer;
    return out + ": " + message;
}

struct SceneLibrary::SceneDoc {
    std::string file;
    const json* root = nullptr;
};

namespace {

std::string escape_pointer_token(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Paths join names with '/' and give "." a meaning of its own: such names could not be found.
bool addressable(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// "line L, column C" of the character before 1-based byte position `byte`, as the parser counts.
std::string line_and_column(const std::string& text, std::size_t byte) {
    const std::size_t at = std::min<std::size_t>(byte == 0 ? 0 : byte - 1, text.size());
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t column = line_start == std::string::npos ? at + 1 : at - line_start;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Builds the document as the library's own parser does, and refuses two things it would let
// through: a key given twice in one object (the last would silently win, so a typo loses a
// value) and nesting deeper than SceneLibrary::max_json_depth (every later walk over the
// document would go that deep). No error leaves as an exception: each becomes `problem`, with
// the place as a JSON pointer or, for the parser's own errors, a line and column.
class StrictJson {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<json>;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    StrictJson(const std::string& text, json& out) : text_(text), dom_(out, false) {}

    std::optional<SceneError> problem;  // file left empty: the caller knows it

    bool null() { return value() && dom_.null(); }
    bool boolean(bool v) { return value() && dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return value() && dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return value() && dom_.number_float(v, s); }
    bool string(string_t& v) { return value() && dom_.string(v); }
    bool binary(binary_t& v) { return value() && dom_.binary(v); }
    bool start_object(std::size_t n) { return value() && open(true) && dom_.start_object(n); }
    bool start_array(std::size_t n) { return value() && open(false) && dom_.start_array(n); }
    bool end_object() {
        open_.pop_back();
        return dom_.end_object();
    }
    bool end_array() {
        open_.pop_back();
        return dom_.end_array();
    }
    bool key(string_t& k) {
        Open& object = open_.back();
        if (!object.keys.insert(k).second) {
            object.key = k;
            problem = SceneError{"", pointer(), "the key \"" + k + "\" appears more than once in this object; give each key once"};
            return false;
        }
        object.key = k;
        return dom_.key(k);
    }
    template <class Exception>
    bool parse_error(std::size_t byte, const std::string&, const Exception& e) {
        const bool syntax = e.id >= 100 && e.id < 200;
        problem = SceneError{"", "", (syntax ? "is not valid JSON: " : "cannot be read: ") + line_and_column(text_, byte) +
                                         ": " + text_after_colon(e.what()) + (e.id == 406 ? " (numbers must fit a double)" : "")};
        return false;
    }
    bool is_errored() const { return dom_.is_errored(); }

private:
    struct Open {
        bool object;
        std::size_t index = 0;  // elements so far, in an array
        std::string key;        // the key being read, in an object
        std::set<std::string, std::less<>> keys;
    };

    // Before every value: it takes the next place in an open array.
    bool value() {
        if (!open_.empty() && !open_.back().object) ++open_.back().index;
        return true;
    }
    bool open(bool object) {
        if (open_.size() >= SceneLibrary::max_json_depth) {
            problem = SceneError{"", pointer(), "values nest deeper than " + std::to_string(SceneLibrary::max_json_depth) +
                                                    " levels; keep the nesting shallower"};
            return false;
        }
        open_.push_back(Open{object, 0, {}, {}});
        return true;
    }
    std::string pointer() const {
        std::string out;
        for (const Open& o : open_) out += "/" + (o.object ? escape_pointer_token(o.key) : std::to_string(o.index - 1));
        return out;
    }

    const std::string& text_;
    Dom dom_;
    std::vector<Open> open_;
};

// Reads and parses a JSON file strictly (see StrictJson); on failure the error names the place.
const json* read_json_file(const fs::path& path, const std::string& shown, std::vector<std::unique_ptr<json>>& documents,
                           std::vector<SceneError>& errors) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::string text(ec ? 0 : size, '\0');
    if (!in || ec || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        errors.push_back({shown, "", "cannot be read"});
        return nullptr;
    }
    auto document = std::make_unique<json>();
    StrictJson reader(text, *document);
    const bool read = json::sax_parse(text, &reader, json::input_format_t::json, true);
    if (!read || reader.problem || reader.is_errored()) {
        SceneError e = reader.problem.value_or(SceneError{"", "", "is not valid JSON"});
        e.file = shown;
        errors.push_back(std::move(e));
        return nullptr;
    }
    documents.push_back(std::move(document));
    return documents.back().get();
}

}  // namespace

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
    TemplateShape measure(const TemplateAsset& asset, int scene, bool& cut, std::size_t at) {
        const auto key = std::make_pair(&asset, scene);
        if (auto known = memo_.find(key); known != memo_.end()) return known->second;
        // A template inside its own copy: the builder reports it where it is placed.
        if (std::find(active_.begin(), active_.end(), &asset) != active_.end()) return {};
        active_.push_back(&asset);
        bool cut_below = false;
        const TemplateShape shape = walk(*asset.node, scene, cut_below, at);
        active_.pop_back();
        if (!cut_below || at + static_cast<std::size_t>(deepest) <= lowest) memo_[key] = shape;
        else cut = true;
        return shape;
    }

    TemplateShape walk(const json& node, int scene, bool& cut, std::size_t at) {
        if (at >= lowest) {
            cut = true;
            return {deepest, 1};
        }
        if (!node.is_object()) return {};
        if (auto t = node.find("template"); t != node.end()) {
            const TemplateAsset* asset = t->is_string() ? library_.find_template(t->get_ref<const std::string&>(), scene) : nullptr;
            if (!asset) return {};
            const TemplateShape inner = measure(*asset, scene, cut, at + 1);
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

    const SceneLibrary& library_;
    std::map<std::pair<const TemplateAsset*, int>, TemplateShape> memo_;
    std::vector<const TemplateAsset*> active_;  // being measured, outermost first
};

// Builds entities from scene and template nodes. The first pass makes entities and components
// and reads plain values; references are resolved in a second pass, once every entity exists.
class SceneBuilder {
public:
    // `shapes` measures templates before they are placed; null for the builds of a library that
    // was read without errors.
    SceneBuilder(const SceneLibrary& library, SceneErrorList& errors, int scene, TemplateShapes* shapes = nullptr)
        : library_(library), registry_(library.registry_), errors_(errors), scene_(scene), shapes_(shapes) {}

    std::unique_ptr<Entity> template_copy(const TemplateAsset& asset) {
        const Place place = Place::root(asset.file, asset.pointer);
        return build_template(asset, place, json::object(), 0);
    }

    // The top-level entities of a scene file, references resolved.
    std::vector<std::unique_ptr<Entity>> scene(const std::string& file, const json& root) {
        static const std::string whole_file;
        const Place top = Place::root(file, whole_file);
        const Place entities = top.at("entities");
        std::vector<std::unique_ptr<Entity>> roots;
        if (auto it = root.find("entities"); it != root.end() && it->is_array())
            for (std::size_t i = 0; i < it->size(); ++i)
                if (auto e = build_entity((*it)[i], entities.at(i), 0)) roots.push_back(std::move(e));
        resolve(roots);
        return roots;
    }

    // Errors this builder found, counting ones an earlier build had already reported.
    std::size_t found() const { return found_; }

    // Second pass: every path is looked up among `roots` (or inside its template copy).
    void resolve(const std::vector<std::unique_ptr<Entity>>& roots) {
        for (const Fixup& f : fixups_) resolve_one(f, roots);
        fixups_.clear();
        run_checks();
    }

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
        std::string asset_problem(std::string_view file, AssetKind kind) const override {
            return builder_.library_.asset_problem(file, kind);
        }

    private:
        SceneBuilder& builder_;
        const Check& check_;
    };
    void run_checks() {
        for (const Check& c : checks_) {
            CheckReport report(*this, c);
            c.component->type()->check(*c.component, report);
        }
        checks_.clear();
    }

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
    void error(const std::string& file, std::string pointer, std::string message) {
        ++found_;
        errors_.add(file, std::move(pointer), std::move(message));
    }

    // A number beyond float range has no float value (converting it is undefined): an error at
    // its own place. `n` is 0 for a single number, else the length of a list of numbers; values of
    // another shape pass here and are left to the type check.
    bool floats_fit(const json& v, const Place& place, std::size_t n) {
        const auto fits = [](const json& x) {
            return std::abs(x.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
        };
        const auto too_big = [&](const json& x, const Place& at) {
            error(at, "expected a number, got " + x.dump() + ", which is out of float range");
        };
        if (n == 0) {
            if (!v.is_number() || fits(v)) return true;
            too_big(v, place);
            return false;
        }
        if (!v.is_array() || v.size() != n || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); }))
            return true;
        bool ok = true;
        for (std::size_t i = 0; i < n; ++i)
            if (!fits(v[i])) {
                too_big(v[i], place.at(i));
                ok = false;
            }
        return ok;
    }

    bool check_keys(const json& node, const Place& place, std::initializer_list<std::string_view> allowed, const char* what) {
        bool ok = true;
        for (const auto& [key, value] : node.items()) {
            if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
            std::vector<std::string> names(allowed.begin(), allowed.end());
            error(place.at(key), "unknown key \"" + key + "\" in " + what + " (expected one of: " + join(names) + ")");
            ok = false;
        }
        return ok;
    }

    bool read_vec3(const json& v, const Place& place, glm::vec3& out) {
        if (!v.is_array() || v.size() != 3 || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); })) {
            error(place, std::string("expected [x, y, z], got ") + json_kind(v));
            return false;
        }
        if (!floats_fit(v, place, 3)) return false;
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        return true;
    }

    // name, tag, active, position, rotation, scale: on a plain entity and beside a template
    void read_pose_keys(const json& node, const Place& place, Entity& e) {
        if (auto it = node.find("name"); it != node.end()) {
            if (!it->is_string()) error(place.at("name"), std::string("expected a string, got ") + json_kind(*it));
            else if (!addressable(it->get_ref<const std::string&>()))
                error(place.at("name"), "expected a name that a path can address: not empty, without '/', not \".\" or \"..\"");
            else e.set_name(it->get<std::string>());
        }
        if (auto it = node.find("tag"); it != node.end()) {
            if (it->is_string()) e.set_tag(it->get<std::string>());
            else error(place.at("tag"), std::string("expected a string, got ") + json_kind(*it));
        }
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean()) e.set_active(it->get<bool>());
            else error(place.at("active"), std::string("expected true or false, got ") + json_kind(*it));
        }
        glm::vec3 v;
        if (auto it = node.find("position"); it != node.end() && read_vec3(*it, place.at("position"), v))
            e.transform().set_local_position(v);
        if (auto it = node.find("rotation"); it != node.end() && read_vec3(*it, place.at("rotation"), v))
            e.transform().set_local_rotation(Transform::euler_to_quat(v));
        if (auto it = node.find("scale"); it != node.end() && read_vec3(*it, place.at("scale"), v))
            e.transform().set_local_scale(v);
    }

    std::unique_ptr<Entity> build_entity(const json& node, const Place& place, int depth) {
        if (!node.is_object()) {
            error(place, std::string("expected an entity object, got ") + json_kind(node));
            return nullptr;
        }
        // Later walks over the tree (waking, finding, removing) go as deep as the entities do, and
        // building a placement goes one call deeper.
        if (entity_depth_ >= SceneLibrary::max_entity_depth) {
            error(place, too_deep());
            return nullptr;
        }
        if (entities_ >= SceneLibrary::max_scene_entities) {
            if (!std::exchange(too_many_told_, true)) error(place, too_many());
            return nullptr;
        }
        ++entity_depth_;
        std::unique_ptr<Entity> e;
        if (node.contains("template")) {
            e = place_template(node, place, depth);
        } else {
            ++entities_;
            e = build_plain_entity(node, place, depth);
        }
        --entity_depth_;
        return e;
    }

    static std::string too_deep() {
        return "entities nest deeper than " + std::to_string(SceneLibrary::max_entity_depth) +
               " levels (children, placements and template copies); keep the tree shallower";
    }
    static std::string too_many() {
        return "a scene or template makes more than " + std::to_string(SceneLibrary::max_scene_entities) +
               " entities (template copies included)";
    }

    std::unique_ptr<Entity> build_plain_entity(const json& node, const Place& place, int depth) {
        check_keys(node, place, {"name", "tag", "active", "position", "rotation", "scale", "components", "children"},
                   "an entity");
        auto name = node.find("name");
        if (name == node.end()) error(place, "an entity needs a \"name\"");
        auto e = std::make_unique<Entity>(name != node.end() && name->is_string() ? name->get<std::string>() : "");
        read_pose_keys(node, place, *e);
        // The root of a template copy is what "." names for everything inside it.
        Place inner = place;
        if (!inner.template_root && depth > 0) inner.template_root = e.get();
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) error(place.at("components"), std::string("expected a list of components, got ") + json_kind(*it));
            else {
                // Where each component stands in the file (ones that failed to be made are left
                // out), and whether its fields read cleanly: a check of broken fields would only
                // repeat their faults.
                std::vector<std::size_t> file_index;
                std::vector<bool> clean;
                for (std::size_t i = 0; i < it->size(); ++i) {
                    const std::size_t before = found_;
                    read_component((*it)[i], inner.at("components").at(i), *e);
                    file_index.resize(e->components().size(), i);
                    clean.resize(e->components().size(), found_ == before);
                }
                check_components(*e, inner.at("components"), file_index, clean);
            }
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) error(place.at("children"), std::string("expected a list of entities, got ") + json_kind(*it));
            else
                for (std::size_t i = 0; i < it->size(); ++i)
                    if (auto child = build_entity((*it)[i], inner.at("children").at(i), depth)) e->add_child(std::move(child));
        }
        return e;
    }

    std::unique_ptr<Entity> place_template(const json& node, const Place& place, int depth) {
        check_keys(node, place, {"template", "name", "tag", "active", "position", "rotation", "scale"},
                   "a template placement");
        const json& name = node["template"];
        if (!name.is_string()) {
            error(place.at("template"), std::string("expected a template name, got ") + json_kind(name));
            return nullptr;
        }
        const TemplateAsset* asset = library_.find_template(name.get<std::string>(), scene_);
        if (!asset) {
            error(place.at("template"), "no template named \"" + name.get<std::string>() + "\"" + known_templates());
            return nullptr;
        }
        return build_template(*asset, place, node, depth);
    }

    std::unique_ptr<Entity> build_template(const TemplateAsset& asset, const Place& place, const json& overrides, int depth) {
        // A template placed while a copy of it is being made would repeat without end. Caught at
        // the first repeat: under a depth limit alone, a template placing itself twice doubles
        // the work at every level.
        if (std::find(building_.begin(), building_.end(), &asset) != building_.end()) {
            error(place, "template \"" + asset.name + "\" places copies of itself without end");
            return nullptr;
        }
        if (shapes_) {
            const TemplateShape shape = shapes_->of(asset, scene_);
            if (entity_depth_ + shape.depth > SceneLibrary::max_entity_depth) {
                error(place, too_deep() + ": a copy of template \"" + asset.name + "\" here goes past it");
                return nullptr;
            }
            if (entities_ + shape.entities > SceneLibrary::max_scene_entities) {
                error(place, too_many() + ": a copy of template \"" + asset.name + "\" here goes past it");
                return nullptr;
            }
        }
        const Place inside = Place::root(asset.file, asset.pointer);
        building_.push_back(&asset);
        std::unique_ptr<Entity> copy = build_entity(*asset.node, inside, depth + 1);
        building_.pop_back();
        if (!copy) return nullptr;
        read_pose_keys(overrides, place, *copy);
        return copy;
    }

    std::string known_templates() const {
        std::vector<std::string> names;
        for (const auto& t : library_.templates_)
            if (t->scene == -1 || t->scene == scene_) names.push_back(t->name);
        return names.empty() ? " (there are no templates)" : " (templates: " + join(names) + ")";
    }

    void read_component(const json& node, const Place& place, Entity& e) {
        if (!node.is_object()) {
            error(place, std::string("expected a component object, got ") + json_kind(node));
            return;
        }
        check_keys(node, place, {"type", "enabled", "fields"}, "a component");
        auto type_it = node.find("type");
        if (type_it == node.end() || !type_it->is_string()) {
            error(place.at("type"), "a component needs a \"type\" naming a component type");
            return;
        }
        const std::string type_name = type_it->get<std::string>();
        const TypeInfo* type = registry_.find(type_name);
        if (!type) {
            error(place.at("type"), "unknown component type \"" + type_name + "\"" + suggestion(type_name, type_names()));
            return;
        }
        Component* c = e.add_component(*type);
        if (auto it = node.find("enabled"); it != node.end()) {
            if (it->is_boolean()) c->set_enabled(it->get<bool>());
            else error(place.at("enabled"), std::string("expected true or false, got ") + json_kind(*it));
        }
        auto fields = node.find("fields");
        if (fields == node.end()) return;
        if (!fields->is_object()) {
            error(place.at("fields"), std::string("expected an object of fields, got ") + json_kind(*fields));
            return;
        }
        for (const auto& [key, value] : fields->items()) {
            const Place fields_place = place.at("fields");
            const Place at = fields_place.at(key);
            const FieldInfo* field = type->field(key);
            if (!field) {
                std::vector<std::string> names;
                for (const auto& f : type->fields) names.push_back(f.name);
                error(at, type->name + " has no field \"" + key + "\"" +
                              (names.empty() ? std::string(" (it has no fields)") : suggestion(key, names) + " (fields: " + join(names) + ")"));
                continue;
            }
            read_value(*field->type, field->slot(*c), value, at);
        }
    }

    // Types with a scene check look at their component once the file's entities and references
    // exist (run_checks), and only when its fields read cleanly.
    void check_components(Entity& e, const Place& components, const std::vector<std::size_t>& file_index,
                          const std::vector<bool>& clean) {
        for (std::size_t i = 0; i < e.components().size(); ++i) {
            Component& c = *e.components()[i];
            if (!c.type() || !c.type()->check || !clean[i]) continue;
            checks_.push_back({&c, *components.file, components.at(file_index[i]).pointer()});
        }
    }

    std::vector<std::string> type_names() const {
        std::vector<std::string> names;
        for (const auto& t : registry_.types()) names.push_back(t->name);
        return names;
    }

    void mismatch(const ValueType& type, const json& v, const Place& place) {
        error(place, std::string("expected ") + type.expected + ", got " + json_kind(v));
    }

    // A path in a ref: "." and "./..." inside templates, names from a top-level entity elsewhere.
    bool check_path(const json& v, const Place& place) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            error(place, "expected a path of entity names joined by '/'");
            return false;
        }
        const std::string& path = v.get_ref<const std::string&>();
        const bool relative = path == "." || path.rfind("./", 0) == 0;
        if (place.template_root == nullptr && !in_template(place) && relative) {
            error(place, "\".\" names a template's own root and is allowed only inside templates");
            return false;
        }
        if (in_template(place) && !relative) {
            error(place, "a template refers only to its own parts: start the path with \".\" (\"./" + path + "\")");
            return false;
        }
        return true;
    }

    bool in_template(const Place& place) const {
        for (const auto& t : library_.templates_)
            if (t->file == *place.file && place.pointer().rfind(t->pointer, 0) == 0) return true;
        return false;
    }

    void read_value(const ValueType& type, void* slot, const json& v, const Place& place) {
        switch (type.kind) {
            case ValueKind::string:
                if (v.is_object() && v.contains("setting")) {
                    read_setting(v, place, *static_cast<std::string*>(slot));
                    return;
                }
                [[fallthrough]];
            case ValueKind::int32:
            case ValueKind::boolean:
                if (!read_plain_value(type, slot, v)) mismatch(type, v, place);
                return;
            case ValueKind::float32:
            case ValueKind::vec2:
            case ValueKind::vec3:
            case ValueKind::vec4: {
                const std::size_t n = type.kind == ValueKind::vec2   ? 2
                                      : type.kind == ValueKind::vec3 ? 3
                                      : type.kind == ValueKind::vec4 ? 4
                                                                     : 0;
                if (floats_fit(v, place, n) && !read_plain_value(type, slot, v)) mismatch(type, v, place);
                return;
            }
            case ValueKind::entity:
            case ValueKind::component: {
                const bool is_component = type.kind == ValueKind::component;
                if (!v.is_object() || !v.contains("ref")) {
                    mismatch(type, v, place);
                    return;
                }
                if (!check_keys(v, place, is_component ? std::initializer_list<std::string_view>{"ref", "component"}
                                                       : std::initializer_list<std::string_view>{"ref"},
                                "a reference"))
                    return;
                if (!check_path(v["ref"], place.at("ref"))) return;
                const TypeInfo* named = nullptr;
                if (is_component) {
                    auto it = v.find("component");
                    if (it == v.end() || !it->is_string()) {
                        error(place.at("component"), "a component reference needs \"component\": the component type");
                        return;
                    }
                    named = registry_.find(it->get<std::string>());
                    if (!named) {
                        error(place.at("component"), "unknown component type \"" + it->get<std::string>() + "\"" +
                                                         suggestion(it->get<std::string>(), type_names()));
                        return;
                    }
                    const TypeInfo* wanted = type.referenced_type ? type.referenced_type() : nullptr;
                    if (wanted && wanted != named) {
                        error(place.at("component"), "this field holds a " + wanted->name + ", not a " + named->name);
                        return;
                    }
                }
                fixups_.push_back({*place.file, place.at("ref").pointer(), place.template_root, v["ref"].get<std::string>(),
                                   &type, slot, named, nullptr, 0});
                return;
            }
            case ValueKind::template_ref: {
                if (!v.is_object() || v.size() != 1 || !v.contains("template") || !v["template"].is_string()) {
                    mismatch(type, v, place);
                    return;
                }
                const std::string name = v["template"].get<std::string>();
                const TemplateAsset* asset = library_.find_template(name, scene_);
                if (!asset) error(place.at("template"), "no template named \"" + name + "\"" + known_templates());
                else static_cast<TemplateRef*>(slot)->asset = asset;
                return;
            }
            case ValueKind::clicks: {
                if (!v.is_array()) {
                    mismatch(type, v, place);
                    return;
                }
                auto& list = *static_cast<ClickList*>(slot);
                list.assign(v.size(), ClickBinding{});
                for (std::size_t i = 0; i < v.size(); ++i) read_click(v[i], place.at(i), &list[i]);
                return;
            }
            case ValueKind::record: {
                FieldFaults faults;
                type.read_record(slot, v, faults);
                for (FieldFault& f : faults) error(*place.file, place.pointer() + f.pointer, std::move(f.message));
                return;
            }
            case ValueKind::list: {
                if (!v.is_array()) {
                    mismatch(type, v, place);
                    return;
                }
                type.resize(slot, v.size());
                for (std::size_t i = 0; i < v.size(); ++i) read_value(*type.element, type.at(slot, i), v[i], place.at(i));
                return;
            }
        }
    }

    // { "setting": NAME }: the value of a deployment setting, so ids and addresses stay out of scenes.
    void read_setting(const json& v, const Place& place, std::string& out) {
        if (!check_keys(v, place, {"setting"}, "a setting reference")) return;
        const json& name = v["setting"];
        if (!name.is_string()) {
            error(place.at("setting"), std::string("expected the name of a setting, got ") + json_kind(name));
            return;
        }
        const Settings& settings = library_.settings_;
        if (!settings.has(name.get<std::string>())) {
            std::vector<std::string> names;
            for (const SettingKey& k : Settings::known_keys()) names.emplace_back(k.name);
            error(place.at("setting"), "no setting named \"" + name.get<std::string>() + "\"" +
                                           suggestion(name.get<std::string>(), names) + " (settings: " + join(names) + ")");
            return;
        }
        out = settings.get(name.get<std::string>());
    }

    void read_click(const json& v, const Place& place, ClickBinding* binding) {
        if (!v.is_object()) {
            error(place, std::string("expected { \"target\": PATH, \"component\": TYPE, \"handler\": NAME }, got ") + json_kind(v));
            return;
        }
        if (!check_keys(v, place, {"target", "component", "handler", "arg"}, "a button binding")) return;
        for (const char* key : {"target", "component", "handler"})
            if (!v.contains(key) || !v[key].is_string()) {
                error(place.at(key), std::string("a button binding needs \"") + key + "\" as a string");
                return;
            }
        if (!check_path(v["target"], place.at("target"))) return;
        const std::string type_name = v["component"].get<std::string>();
        const TypeInfo* type = registry_.find(type_name);
        if (!type) {
            error(place.at("component"), "unknown component type \"" + type_name + "\"" + suggestion(type_name, type_names()));
            return;
        }
        const std::string handler_name = v["handler"].get<std::string>();
        const HandlerInfo* handler = type->handler(handler_name);
        if (!handler) {
            std::vector<std::string> names;
            for (const auto& h : type->handlers) names.push_back(h.name);
            error(place.at("handler"), type->name + " has no handler \"" + handler_name + "\"" +
                                           (names.empty() ? std::string(" (it has no handlers)")
                                                          : suggestion(handler_name, names) + " (handlers: " + join(names) + ")"));
            return;
        }
        std::int32_t arg = 0;
        auto it = v.find("arg");
        if (handler->takes_int && it == v.end()) {
            error(place, type->name + "." + handler->name + " takes one int: give \"arg\"");
            return;
        }
        if (!handler->takes_int && it != v.end()) {
            error(place.at("arg"), type->name + "." + handler->name + " takes no argument: remove \"arg\"");
            return;
        }
        if (it != v.end()) {
            if (!it->is_number_integer() || it->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                it->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
                error(place.at("arg"), std::string("expected an integer (int32), got ") + json_kind(*it));
                return;
            }
            arg = static_cast<std::int32_t>(it->get<std::int64_t>());
        }
        fixups_.push_back({*place.file, place.at("target").pointer(), place.template_root, v["target"].get<std::string>(),
                           nullptr, binding, type, handler, arg});
    }

    void resolve_one(const Fixup& f, const std::vector<std::unique_ptr<Entity>>& roots) {
        Entity* target = nullptr;
        if (f.path == ".") target = f.template_root;
        else if (f.path.rfind("./", 0) == 0 && f.template_root)
            target = find_path(f.template_root->children(), std::string_view(f.path).substr(2));
        else target = find_path(roots, f.path);
        if (!target) {
            error(f.file, f.pointer, "no entity at \"" + f.path + "\"");
            return;
        }
        if (!f.component) {  // an entity ref
            f.type->assign_ref(f.slot, target);
            return;
        }
        Component* c = target->get_component(*f.component);
        if (!c) {
            error(f.file, f.pointer, "the entity at \"" + f.path + "\" has no " + f.component->name);
            return;
        }
        if (f.handler) {
            auto* binding = static_cast<ClickBinding*>(f.slot);
            binding->target = c;
            binding->handler = f.handler;
            binding->arg = f.arg;
            return;
        }
        if (f.type->accepts && !f.type->accepts(c)) {
            error(f.file, f.pointer, "the " + f.component->name + " at \"" + f.path + "\" does not fit this field");
            return;
        }
        f.type->assign_ref(f.slot, c);
    }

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

// --- the library ---

SceneLibrary::SceneLibrary(const fs::path& dir, const Registry& registry, const Settings& settings)
    : dir_(dir), registry_(registry), settings_(settings), height_maps_(dir), assets_(dir) {}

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
    return index >= 0 && index < build_size() && scenes_[static_cast<std::size_t>(index)] != nullptr;
}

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
    SceneBuilder builder(*this, list, asset.scene);
    std::unique_ptr<Entity> copy = builder.template_copy(asset);
    std::vector<std::unique_ptr<Entity>> none;
    builder.resolve(none);
    return copy;
}

std::unique_ptr<SceneLibrary> SceneLibrary::load(const fs::path& dir, const Registry& registry, std::vector<SceneError>& errors) {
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

    const json* build = read_json_file(root / "build.json", "build.json", lib.documents_, errors);
    if (build && !(build->is_object() && build->contains("scenes") && (*build)["scenes"].is_array())) {
        errors.push_back({"build.json", "", "expected { \"scenes\": [ FILE or null, ... ] }"});
        build = nullptr;
    }
    if (build)
        for (const auto& [key, value] : build->items())
            if (key != "scenes") errors.push_back({"build.json", "/" + escape_pointer_token(key), "unknown key \"" + key + "\" (expected \"scenes\")"});

    // Scene files, each checked to stay inside the scenes folder.
    if (build) {
        const json& list = (*build)["scenes"];
        lib.scenes_.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = "/scenes/" + std::to_string(i);
            if (list[i].is_null()) continue;
            if (!list[i].is_string()) {
                errors.push_back({"build.json", where, std::string("expected a scene file name or null, got ") + json_kind(list[i])});
                continue;
            }
            const std::string entry = list[i].get<std::string>();
            const fs::path relative(entry);
            const fs::path full = fs::weakly_canonical(root / relative, ec);
            const auto [end, _] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
            if (entry.empty() || relative.is_absolute() || ec || end != root.end() || full == root) {
                errors.push_back({"build.json", where, "\"" + entry + "\" leaves the scenes folder; give a path inside it"});
                continue;
            }
            const std::string shown = fs::relative(full, root, ec).generic_string();
            const json* doc = read_json_file(full, shown, lib.documents_, errors);
            if (!doc) continue;
            if (!doc->is_object()) {
                errors.push_back({shown, "", std::string("expected a scene object, got ") + json_kind(*doc)});
                continue;
            }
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
            lib.scenes_[i] = std::make_unique<SceneDoc>(SceneDoc{shown, doc});
        }
    }

    // Templates: shared ones from templates/NAME.json, then each scene's own.
    std::map<std::string, std::string> defined;  // name -> where, for shared names
    auto add_template = [&](std::string name, std::string file, std::string pointer, const json* node, int scene) {
        const std::string here = pointer.empty() ? file : file + " " + pointer;
        auto clash = defined.find(name);
        if (clash != defined.end() && (scene == -1 || clash->second.rfind("templates/", 0) == 0)) {
            errors.push_back({file, pointer, "template name \"" + name + "\" is already defined in " + clash->second + "; names must be unique"});
            return;
        }
        if (scene == -1) defined.emplace(name, here);
        lib.templates_.push_back(std::make_unique<TemplateAsset>(TemplateAsset{std::move(name), std::move(file), std::move(pointer), node, scene}));
        lib.templates_by_name_[lib.templates_.back()->name].push_back(lib.templates_.back().get());
    };
    const fs::path template_dir = root / "templates";
    if (fs::is_directory(template_dir, ec)) {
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
            if (const json* doc = read_json_file(file, shown, lib.documents_, errors))
                add_template(file.stem().string(), shown, "", doc, -1);
        }
    }
    for (std::size_t i = 0; i < lib.scenes_.size(); ++i) {
        if (!lib.scenes_[i]) continue;
        const SceneDoc& doc = *lib.scenes_[i];
        if (auto it = doc.root->find("templates"); it != doc.root->end())
            for (const auto& [name, node] : it->items())
                add_template(name, doc.file, "/templates/" + escape_pointer_token(name), &node, static_cast<int>(i));
    }

    // Sound clips first: scenes are checked against them.
    std::vector<ClipLibrary::Fault> clip_faults;
    lib.clips_.load(root / "sounds", clip_faults);
    for (ClipLibrary::Fault& f : clip_faults) errors.push_back({std::move(f.file), "", std::move(f.message)});

    // Build everything once: templates alone, then each scene (kept for its first opening).
    SceneErrorList found(errors);
    TemplateShapes shapes(lib);
    for (const auto& t : lib.templates_) {
        SceneBuilder builder(lib, found, t->scene, &shapes);
        auto copy = builder.template_copy(*t);
        std::vector<std::unique_ptr<Entity>> none;
        builder.resolve(none);
    }
    lib.first_builds_.resize(lib.scenes_.size());
    for (std::size_t i = 0; i < lib.scenes_.size(); ++i) {
        if (!lib.scenes_[i]) continue;
        // Built here rather than by build_scene, which keeps its errors to itself.
        SceneBuilder builder(lib, found, static_cast<int>(i), &shapes);
        auto built = builder.scene(lib.scenes_[i]->file, *lib.scenes_[i]->root);
        if (builder.found() == 0) lib.first_builds_[i] = std::move(built);
    }
    return library;
}

}  // namespace rb
