// SceneBuilder's entities: plain entities with their pose keys, components and children,
// template placements and copies (held to the depth and size limits), the second pass over
// references and the scene checks. The values of fields are read in scene_values.cpp.

#include "engine/scene_reader/scene_builder.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/field_json.h"
#include "engine/text.h"

namespace rb {

using nlohmann::json;

namespace {

// Paths join names with '/' and give "." a meaning of its own: such names could not be found.
bool addressable(const std::string& name) {
    // Only the exact names "." and ".." are refused, so "a.b" or "..." passes, while "a/b" fails
    // because a path would read it as two names.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

// Building starts at depth 0 and build_template adds one, so the copy's root becomes what "."
// names. The empty overrides leave the template's own pose as it is. References are only queued
// here: the caller must run resolve while the copy is still alive, as build_first does with an
// empty list of roots.
std::unique_ptr<Entity> SceneBuilder::template_copy(const TemplateAsset& asset) {
    const Place place = Place::root(asset.file, asset.pointer);
    return build_template(asset, place, json::object(), 0);
}

// An entity that cannot be built comes back null and is left out, so the result can be shorter
// than the list in the file. Errors still point at the file's index i, not at the place in the
// result.
std::vector<std::unique_ptr<Entity>> SceneBuilder::scene(const std::string& file, const json& root) {
    static const std::string whole_file;
    const Place top = Place::root(file, whole_file);
    const Place entities = top.at("entities");
    std::vector<std::unique_ptr<Entity>> roots;
    if (auto it = root.find("entities"); it != root.end() && it->is_array())
        for (std::size_t i = 0; i < it->size(); ++i)
            if (auto e = build_entity((*it)[i], entities.at(i), 0)) roots.push_back(std::move(e));
    // The queued references and checks hold raw pointers into the entities, so they are worked off
    // before the caller gets hold of the tree.
    resolve(roots);
    return roots;
}

// References come first, so that a scene check sees them filled in. Every queued item points into
// entities of this build, which must all still exist. Clearing the list keeps a second call from
// writing the same slots again.
void SceneBuilder::resolve(const std::vector<std::unique_ptr<Entity>>& roots) {
    for (const Fixup& f : fixups_) resolve_one(f, roots);
    fixups_.clear();
    run_checks();
}

// The check function can be called without a test because check_components queues only components
// whose type has one. What a check reports goes through error() and so raises found_, which keeps
// build_first from storing that scene's build.
void SceneBuilder::run_checks() {
    for (const Check& c : checks_) {
        CheckReport report(*this, c);
        c.component->type()->check(*c.component, report);
    }
    checks_.clear();
}

// The count goes up even when the error list drops the message as a duplicate. A scene that places
// a template whose fault was already reported adds no new line, yet found() is 1 and its build is
// not kept.
void SceneBuilder::error(const std::string& file, std::string pointer, std::string message) {
    ++found_;
    errors_.add(file, std::move(pointer), std::move(message));
}

// Each unknown key gets its own error and the loop goes on, so one pass finds them all. The
// callers in this file ignore the result and read on with the keys they know. The node must be an
// object.
bool SceneBuilder::check_keys(const json& node, const Place& place, std::initializer_list<std::string_view> allowed, const char* what) {
    bool ok = true;
    for (const auto& [key, value] : node.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
        std::vector<std::string> names(allowed.begin(), allowed.end());
        error(place.at(key), "unknown key \"" + key + "\" in " + what + " (expected one of: " + join(names) + ")");
        ok = false;
    }
    return ok;
}

// The shape is tested before the range, because floats_fit lets values of another shape pass. [1,
// 2] or [1, "2", 3] gives one error for the whole list. On failure out is left untouched.
bool SceneBuilder::read_vec3(const json& v, const Place& place, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3 || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); })) {
        error(place, std::string("expected [x, y, z], got ") + json_kind(v));
        return false;
    }
    if (!floats_fit(v, place, 3)) return false;
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

// Only keys that are present and valid are written, so this can run twice on a template copy:
// first with the template's own keys, then with those of the placement. A template with scale [2,
// 2, 2] placed with only a position keeps its scale. A position in the placement replaces the
// template's, it is not added to it.
void SceneBuilder::read_pose_keys(const json& node, const Place& place, Entity& e) {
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
    // One variable serves all three keys. It is used only after read_vec3 has returned true, so a
    // bad rotation cannot pick up the position read before it.
    glm::vec3 v;
    if (auto it = node.find("position"); it != node.end() && read_vec3(*it, place.at("position"), v))
        e.transform().set_local_position(v);
    if (auto it = node.find("rotation"); it != node.end() && read_vec3(*it, place.at("rotation"), v))
        e.transform().set_local_rotation(Transform::euler_to_quat(v));
    if (auto it = node.find("scale"); it != node.end() && read_vec3(*it, place.at("scale"), v))
        e.transform().set_local_scale(v);
}

// Every entity and placement passes through here, which is why the limits are tested here. The
// depth argument counts template copies inside each other, and children pass it on unchanged;
// entity_depth_ counts levels of the tree. A null result means the caller leaves the entity out.
std::unique_ptr<Entity> SceneBuilder::build_entity(const json& node, const Place& place, int depth) {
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
        // Once the limit is reached, each remaining sibling is refused here too. The flag lets
        // only the first of them report it.
        if (!std::exchange(too_many_told_, true)) error(place, too_many());
        return nullptr;
    }
    ++entity_depth_;
    std::unique_ptr<Entity> e;
    if (node.contains("template")) {
        e = place_template(node, place, depth);
    } else {
        // A placement is not counted itself: build_template comes back to build_entity for the
        // template's root, which is counted then. Placing a template of a root with two plain
        // children adds 3, not 4.
        ++entities_;
        e = build_plain_entity(node, place, depth);
    }
    --entity_depth_;
    return e;
}

std::string SceneBuilder::too_deep() {
    return "entities nest deeper than " + std::to_string(SceneLibrary::max_entity_depth) +
           " levels (children, placements and template copies); keep the tree shallower";
}

std::string SceneBuilder::too_many() {
    return "a scene or template makes more than " + std::to_string(SceneLibrary::max_scene_entities) +
           " entities (template copies included)";
}

// Faults do not stop the build: an entity without a name is still made, so errors in its
// components and children are found in the same pass.
std::unique_ptr<Entity> SceneBuilder::build_plain_entity(const json& node, const Place& place, int depth) {
    check_keys(node, place, {"name", "tag", "active", "position", "rotation", "scale", "components", "children"},
               "an entity");
    auto name = node.find("name");
    if (name == node.end()) error(place, "an entity needs a \"name\"");
    // A name that is not a string becomes empty here without a message, since read_pose_keys
    // reports it next.
    auto e = std::make_unique<Entity>(name != node.end() && name->is_string() ? name->get<std::string>() : "");
    read_pose_keys(node, place, *e);
    // The root of a template copy is what "." names for everything inside it.
    Place inner = place;
    // Place::root starts with no template root, so the first entity of a copy sets it and
    // everything below inherits it. A template nested inside starts from a new Place and gets its
    // own. Entities of the scene itself have depth 0 and stay without one.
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
                // Both lists grow only as far as the entity's components did. If entry 1 of three
                // has an unknown type and the others add one component each, file_index ends as 0,
                // 2. Any error raised while reading the entry marks its component as not clean.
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

// A placement can change only the pose keys of the copy's root; "components" or "children" beside
// "template" are reported as unknown and not read.
std::unique_ptr<Entity> SceneBuilder::place_template(const json& node, const Place& place, int depth) {
    check_keys(node, place, {"template", "name", "tag", "active", "position", "rotation", "scale"},
               "a template placement");
    // Indexing a const object needs the key to exist; build_entity has already tested for it.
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

// Errors about the placement are reported at place, while faults within the template are reported
// in the template's own file through inside. All refusals come before anything is built.
std::unique_ptr<Entity> SceneBuilder::build_template(const TemplateAsset& asset, const Place& place, const json& overrides, int depth) {
    // A template placed while a copy of it is being made would repeat without end. Caught at
    // the first repeat: under a depth limit alone, a template placing itself twice doubles
    // the work at every level.
    if (std::find(building_.begin(), building_.end(), &asset) != building_.end()) {
        error(place, "template \"" + asset.name + "\" places copies of itself without end");
        return nullptr;
    }
    // entity_depth_ already includes this placement, so at level 10 a template 3 deep reaches 13,
    // which is allowed when the limit is 13. Without shapes_, the limits in build_entity still
    // hold.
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
    // The stack holds only copies still being made. If A places B and B places A, it is A, B when
    // the second A is refused; two siblings that both place A are fine, because the first is
    // popped before the second starts.
    building_.push_back(&asset);
    std::unique_ptr<Entity> copy = build_entity(*asset.node, inside, depth + 1);
    building_.pop_back();
    if (!copy) return nullptr;
    read_pose_keys(overrides, place, *copy);
    return copy;
}

std::string SceneBuilder::known_templates() const {
    std::vector<std::string> names;
    for (const auto& t : library_.templates_)
        if (t->scene == -1 || t->scene == scene_) names.push_back(t->name);
    return names.empty() ? " (there are no templates)" : " (templates: " + join(names) + ")";
}

// Without a usable type no component is added. Later faults leave the component on the entity, but
// they raise found_, so it gets no scene check.
void SceneBuilder::read_component(const json& node, const Place& place, Entity& e) {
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
        // This Place needs a name of its own: the next one keeps a pointer to it as its parent,
        // and a temporary would be gone before read_value or error walks the chain.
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

// The three lists run in step, one entry per component. The pointer text is made now, because the
// Place chain no longer exists when run_checks uses it.
void SceneBuilder::check_components(Entity& e, const Place& components, const std::vector<std::size_t>& file_index,
                                    const std::vector<bool>& clean) {
    for (std::size_t i = 0; i < e.components().size(); ++i) {
        Component& c = *e.components()[i];
        if (!c.type() || !c.type()->check || !clean[i]) continue;
        checks_.push_back({&c, *components.file, components.at(file_index[i]).pointer()});
    }
}

std::vector<std::string> SceneBuilder::type_names() const {
    std::vector<std::string> names;
    for (const auto& t : registry_.types()) names.push_back(t->name);
    return names;
}

}  // namespace rb
