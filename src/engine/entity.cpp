/*
 * Keeps the scene tree, in which an entity owns its children and components and points back at its
 * parent. Entities can be built before they have a scene set; join then supplies it along with the
 * first active state. After that, a change of own flag or parent goes through refresh_active,
 * which carries the result down the tree and tells the scene set.
 */
#include "engine/entity.h"

#include <algorithm>

#include "engine/invariant.h"
#include "engine/scene_changes.h"
#include "engine/scenes.h"

namespace rb {

Entity::Entity(std::string name) : name_(std::move(name)), transform_(*this) {}

Entity::~Entity() = default;

// Valid only after join, which sets scenes_.
Game& Entity::game() const { return scenes_->game(); }

Entity* Entity::find_child(std::string_view child_name) const {
    for (const auto& c : children_)
        if (c->name_ == child_name) return c.get();
    return nullptr;
}

Component* Entity::get_component(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (c->type() == &type) return c.get();
    return nullptr;
}

Component* Entity::add_component(const TypeInfo& type) {
    std::unique_ptr<Component> component = type.create();
    Component* raw = component.get();
    attach_component(std::move(component), type.hooks, &type);
    return raw;
}

void Entity::attach_component(std::unique_ptr<Component> component, std::uint8_t hooks, const TypeInfo* type) {
    Component& c = *component;
    c.attach(*this, type, hooks, {});
    // The new component's index is the size before push_back, so the bit is set first: a third
    // component gets bit 2, value 4. From index 64 on there is no bit, and a shift that wide would
    // be undefined.
    if (components_.size() < enabled_bits_kept && c.enabled()) enabled_bits_ |= std::uint64_t{1} << components_.size();
    SceneChanges::note(SceneChange::component_added);
    components_.push_back(std::move(component));
    if (scenes_) scenes_->component_added(c, {});
}

// A component past the first 64, or one not yet in the list, matches nothing and leaves the bits
// alone; attach_component reads the flag itself when it adds one.
void Entity::enabled_changed(const Component& component, LifecycleKey) {
    const std::size_t n = std::min(components_.size(), enabled_bits_kept);
    for (std::size_t i = 0; i < n; ++i)
        if (components_[i].get() == &component) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            enabled_bits_ = component.enabled() ? enabled_bits_ | bit : enabled_bits_ & ~bit;
            return;
        }
}

Entity& Entity::add_child(std::unique_ptr<Entity> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    SceneChanges::note(SceneChange::child_added);
    return *children_.back();
}

// Sets the flag without calling activity_changed, and for this entity alone: children need a join
// of their own.
void Entity::join(Scenes& scenes, bool parent_active, LifecycleKey) {
    scenes_ = &scenes;
    active_in_scene_ = parent_active && active_self_;
    SceneChanges::note(SceneChange::joined);
}

std::unique_ptr<Entity> Entity::take_child(Entity& child, LifecycleKey) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& e) { return e.get() == &child; });
    RB_INVARIANT(it != children_.end(), "an entity takes only its own children");
    // Ownership moves out first, since erasing a slot that still held the child would destroy it.
    std::unique_ptr<Entity> owned = std::move(*it);
    children_.erase(it);
    child.parent_ = nullptr;
    return owned;
}

// For "a/b/c" the head is "a" and the rest "b/c". If a matching entity lacks the rest, the loop
// goes on, so a later sibling of the same name can still match.
Entity* find_path(const std::vector<std::unique_ptr<Entity>>& level, std::string_view path) {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& e : level) {
        if (e->name() != head) continue;
        if (slash == std::string_view::npos) return e.get();
        if (Entity* found = find_path(e->children(), path.substr(slash + 1))) return found;
    }
    return nullptr;
}

void Entity::set_tag(std::string tag) {
    tag_ = std::move(tag);
    SceneChanges::note(SceneChange::tag);
}

void Entity::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    SceneChanges::note(SceneChange::own_flag);
    if (scenes_) refresh_active(parent_ ? parent_->active_in_scene_ : true);
}

void Entity::refresh_active(bool parent_active) {
    const bool now_active = parent_active && active_self_;
    // An unchanged result ends the walk, since children depend on this entity only through
    // active_in_scene_.
    if (now_active == active_in_scene_) return;
    active_in_scene_ = now_active;
    SceneChanges::note(SceneChange::activity);
    scenes_->activity_changed(*this, {});
    // Indexing stays valid if children_ grows during the walk; a range-for's iterators might not.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refresh_active(active_in_scene_);
}

void Entity::set_parent(Entity* new_parent, bool keep_world) {
    if (new_parent == parent_ || new_parent == this || !scenes_) return;
    for (Entity* a = new_parent; a; a = a->parent_)
        if (a == this) return;  // would make a cycle
    // Nothing moves out of or into a tree that is being removed: it would escape its removal or be
    // freed with it unseen.
    for (Entity* a = this; a; a = a->parent_)
        if (a->removed_) return;
    if (new_parent && new_parent->removed_) return;
    // Read before detaching, while the old parent still determines the pose.
    const glm::vec3 world_position = transform_.position();
    const glm::quat world_rotation = transform_.rotation();
    std::unique_ptr<Entity> self = scenes_->detach(*this, {});
    Entity* moved = self.get();
    if (new_parent) new_parent->add_child(std::move(self));
    else scenes_->adopt_root(std::move(self), {});
    if (keep_world) {
        moved->transform_.set_position(world_position);
        moved->transform_.set_rotation(world_rotation);
    }
    moved->transform_.touch();  // its world pose may have changed with its parent
    moved->refresh_active(new_parent ? new_parent->active_in_scene_ : true);
}

}  // namespace rb
