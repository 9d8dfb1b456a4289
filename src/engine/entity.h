#pragma once
// A scene object: name, tag, active flag, transform, components and ordered children.
// Entities are owned by their parent, top-level ones by the open scene.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/registry.h"
#include "engine/ref.h"
#include "engine/transform.h"

namespace rb {

class Scenes;

class Entity : public Object {
public:
    explicit Entity(std::string name);
    ~Entity() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);

    bool active_self() const { return active_self_; }
    // Own flag and every ancestor's, in a running scene.
    bool active_in_scene() const { return active_in_scene_; }
    // Switching on wakes components that never woke, then on_enable; switching off runs on_disable.
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    Entity* parent() const { return parent_; }
    std::size_t child_count() const { return children_.size(); }
    // Null past the last child.
    Entity* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    Entity* find_child(std::string_view child_name) const;
    const std::vector<std::unique_ptr<Entity>>& children() const { return children_; }
    // Moves the entity under `new_parent` (null: top level of its scene), keeping its world pose
    // when `keep_world` is set.
    void set_parent(Entity* new_parent, bool keep_world = true);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Bit i is the enabled flag of component i, for the first `enabled_bits_kept` components:
    // kept as they switch, so a walk over the scene reads the flags without visiting each
    // component.
    static constexpr std::size_t enabled_bits_kept = 64;
    std::uint64_t enabled_bits() const { return enabled_bits_; }

    template <class T>
    T* get_component() const {
        for (const auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        return nullptr;
    }
    // The component of exactly this registered type, or null.
    Component* get_component(const TypeInfo& type) const;

    template <class T>
    T* add_component() {
        auto component = std::make_unique<T>();
        T* raw = component.get();
        attach_component(std::move(component), hooks_of<T>(), Registry::info_of<T>());
        return raw;
    }
    // Adds a component made from its registered type.
    Component* add_component(const TypeInfo& type);

    // The world the entity lives in; null while it is being built from a file.
    Scenes* scenes() const { return scenes_; }
    Game& game() const;

    // Appends a child; used by the scene builder before the entity joins a scene.
    Entity& add_child(std::unique_ptr<Entity> child);

    // Removed (its hooks ran or are running): freed at the end of the frame.
    bool removed() const { return removed_; }
    // Outlives scene changes (top-level only).
    bool survives() const { return survives_; }

    // --- the lifecycle's operations on the entity, by the scene set and its components ---

    // The entity joins `scenes` under a parent that is (or is not) active in the scene.
    void join(Scenes& scenes, bool parent_active, LifecycleKey);
    // Its removal has begun: nothing moves into or out of its tree any more.
    void mark_removed(LifecycleKey) { removed_ = true; }
    // Its removal's hooks ran: it is no longer active in the scene.
    void leave_scene(LifecycleKey) { active_in_scene_ = false; }
    void keep_on_scene_change(LifecycleKey) { survives_ = true; }
    // Takes the child out of the entity's children and hands over its ownership.
    std::unique_ptr<Entity> take_child(Entity& child, LifecycleKey);

    // The component switched on or off: its enabled bit follows.
    void enabled_changed(const Component& component, LifecycleKey);

private:
    void attach_component(std::unique_ptr<Component> component, std::uint8_t hooks, const TypeInfo* type);
    void refresh_active(bool parent_active);

    std::string name_;
    std::string tag_ = "Untagged";
    bool active_self_ = true;
    bool active_in_scene_ = false;
    bool removed_ = false;
    bool survives_ = false;
    Transform transform_;
    Entity* parent_ = nullptr;
    Scenes* scenes_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<Entity>> children_;
    std::uint64_t enabled_bits_ = 0;
};

// The entity at `path` (names joined by '/') among `level` and their descendants: the first full
// match in hierarchy order, or null.
Entity* find_path(const std::vector<std::unique_ptr<Entity>>& level, std::string_view path);

}  // namespace rb
