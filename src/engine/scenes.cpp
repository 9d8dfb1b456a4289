#include "engine/scenes.h"

#include <algorithm>
#include <string>

#include "engine/game.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_file.h"

namespace rb {

namespace {

template <class Visit>
void visit_tree(Entity& entity, const Visit& visit) {
    visit(entity);
    for (std::size_t i = 0; i < entity.child_count(); ++i) visit_tree(*entity.child(i), visit);
}

}  // namespace

Scenes::Scenes(Game& game, const SceneLibrary& library) : game_(game), library_(library) {}

// Without hooks: the game is going away, so components must not reach its services any more.
Scenes::~Scenes() = default;

bool Scenes::has_scene(int index) const { return library_.has_scene(index); }

bool Scenes::open_now(int index) {
    if (!has_scene(index)) {
        game_.log().error("scene " + std::to_string(index) + " is not in the build");
        return false;
    }
    pending_open_ = -1;
    close_scene(true);
    collect_garbage();
    open_scene(index);
    return true;
}

void Scenes::request_open(int index) {
    if (!has_scene(index)) {
        game_.log().error("scene " + std::to_string(index) + " is not in the build");
        return;
    }
    pending_open_ = index;
}

void Scenes::close() {
    pending_open_ = -1;
    close_scene(false);
    collect_garbage();
    index_ = -1;
}

void Scenes::open_scene(int index) {
    std::vector<std::unique_ptr<Entity>> built = library_.build_scene(index);
    std::vector<Ref<Entity>> opened;
    opened.reserve(built.size());
    for (auto& root : built) {
        opened.emplace_back(root.get());
        roots_.push_back(std::move(root));
        ++Entity::shape_changes_;
    }
    // Every entity exists before the first wake, so wakes can find each other.
    for (const Ref<Entity>& root : opened) join(*root, true);
    index_ = index;
    for (const Ref<Entity>& root : opened)
        if (Entity* e = root.get()) wake_tree(*e);
    // Removals asked for by the wakes belong to the opening: the scene shows without them.
    run_due_removals();
    collect_garbage();
    // The navigation mesh, after every wake and before the first start.
    game_.navigation().build_scene(roots_, game_.physics());
    game_.events().scene_opened(index);
}

void Scenes::close_scene(bool keep_survivors) {
    std::vector<Ref<Entity>> closing;
    for (const auto& root : roots_)
        if (!(keep_survivors && root->survives_)) closing.emplace_back(root.get());
    // A copy made by these hooks would outlive the scene that made it: none is made.
    closing_ = true;
    game_.physics().hold_reports();
    for (const Ref<Entity>& root : closing)
        if (Entity* e = root.get(); e && !e->destroyed_) game_.physics().entity_leaving(*e);
    game_.physics().release_reports();
    for (const Ref<Entity>& root : closing)
        if (Entity* e = root.get(); e && !e->destroyed_) run_destroy_hooks(*e);
    closing_ = false;
    // One pass moves every removed root out: detaching them one by one would cost the square.
    for (auto& root : roots_)
        if (root->destroyed_) graveyard_.push_back(std::move(root));
    std::erase_if(roots_, [](const std::unique_ptr<Entity>& root) { return root == nullptr; });
    ++Entity::shape_changes_;
}

Entity* Scenes::instantiate(TemplateRef source, const glm::vec3& position, const glm::quat& rotation, Entity* parent) {
    return make_copy(source, parent, &position, &rotation);
}

Entity* Scenes::instantiate(TemplateRef source, Entity* parent) { return make_copy(source, parent, nullptr, nullptr); }

Entity* Scenes::make_copy(TemplateRef source, Entity* parent, const glm::vec3* position, const glm::quat* rotation) {
    if (!source) {
        game_.log().error("a copy of no template was asked for; nothing was made");
        return nullptr;
    }
    if (closing_) {
        game_.log().warning("a copy of " + source.asset->name + " was asked for while the scene closes; nothing was made");
        return nullptr;
    }
    if (parent && (parent->destroyed_ || parent->scenes_ != this)) {
        game_.log().error("a copy of " + source.asset->name + " was asked for under a removed entity");
        return nullptr;
    }
    std::unique_ptr<Entity> copy = library_.build_template(*source.asset);
    Entity* raw = copy.get();
    if (parent) parent->add_child(std::move(copy));
    else {
        roots_.push_back(std::move(copy));
        ++Entity::shape_changes_;
    }
    // Placed before it wakes, so its wake sees where it stands.
    if (position) raw->transform().set_position(*position);
    if (rotation) raw->transform().set_rotation(*rotation);
    join(*raw, parent ? parent->active_in_scene_ : true);
    wake_tree(*raw);
    return raw;
}

void Scenes::remove(Entity& entity, float delay) {
    removals_.push_back({Ref<Entity>(&entity), game_.clock().time() + std::max(0.0f, delay)});
    // Gone from the physics world at once; the entity itself goes at the end of the frame.
    if (delay <= 0.0f) game_.physics().entity_leaving(entity);
}

void Scenes::keep_on_scene_change(Entity& entity) {
    Entity* root = &entity;
    while (root->parent_) root = root->parent_;
    root->survives_ = true;
}

Entity* Scenes::find(std::string_view path) const { return find_path(roots_, path); }

Entity* Scenes::find_by_tag(std::string_view tag) const {
    for (const TagLookup& kept : tag_lookups_)
        if (kept.generation == generation_ && kept.tag == tag) return kept.found.get();
    Entity* found = nullptr;
    for (const auto& root : roots_) {
        if (found) break;
        visit_tree(*root, [&](Entity& e) {
            if (!found && e.active_in_scene_ && e.tag_ == tag) found = &e;
        });
    }
    // An entry of this tag from an older generation is the one to refresh; else the oldest goes.
    TagLookup* slot = nullptr;
    for (TagLookup& kept : tag_lookups_)
        if (kept.tag == tag) slot = &kept;
    if (!slot) {
        slot = &tag_lookups_[next_tag_lookup_];
        next_tag_lookup_ = (next_tag_lookup_ + 1) % tag_lookups_.size();
        slot->tag.assign(tag);
    }
    slot->generation = generation_;
    slot->found = found;
    return found;
}

int Scenes::count_by_tag(std::string_view tag) const {
    int count = 0;
    for (const auto& root : roots_)
        visit_tree(*root, [&](Entity& e) { count += e.active_in_scene_ && e.tag_ == tag; });
    return count;
}

// --- joining, waking, activity ---

void Scenes::join(Entity& entity, bool parent_active) {
    entity.scenes_ = this;
    entity.active_in_scene_ = parent_active && entity.active_self_;
    changed();
    for (const auto& c : entity.components_) {
        for (int h = 0; h < 4; ++h)
            if (c->hooks_ & (1u << h)) steps_[h].push_back(c.get());
        pending_start_.push_back(c.get());
    }
    for (const auto& child : entity.children_) join(*child, entity.active_in_scene_);
}

void Scenes::component_added(Component& c) {
    changed();
    for (int h = 0; h < 4; ++h)
        if (c.hooks_ & (1u << h)) steps_[h].push_back(&c);
    pending_start_.push_back(&c);
    if (c.entity_->active_in_scene_) wake_components(*c.entity_);
}

void Scenes::wake_tree(Entity& entity) {
    if (entity.destroyed_ || !entity.active_in_scene_) return;
    wake_components(entity);
    for (std::size_t i = 0; i < entity.children_.size(); ++i) wake_tree(*entity.children_[i]);
}

void Scenes::wake_components(Entity& entity) {
    for (std::size_t i = 0; i < entity.components_.size(); ++i) {
        if (!entity.active_in_scene_ || entity.destroyed_) return;
        Component& c = *entity.components_[i];
        if (!c.woke_) {
            c.woke_ = true;
            c.wake();
        }
        if (c.enabled_ && !c.enable_delivered_ && entity.active_in_scene_ && !c.destroyed_) {
            c.enable_delivered_ = true;
            c.on_enable();
        }
        c.refresh_runs();
    }
}

void Scenes::activity_changed(Entity& entity) {
    if (entity.active_in_scene_) {
        wake_components(entity);
        return;
    }
    for (std::size_t i = 0; i < entity.components_.size(); ++i) {
        Component& c = *entity.components_[i];
        // Switching off ends the entity's sequences. They may be the caller, so their frames
        // are freed at the end of the frame, not here.
        for (Sequence& s : c.sequences_) stopped_sequences_.push_back(std::move(s));
        c.sequences_.clear();
        if (c.enable_delivered_) {
            c.enable_delivered_ = false;
            c.on_disable();
        }
        c.refresh_runs();
    }
}

void Scenes::list_timed(Component& c) {
    if (c.timed_listed_) return;
    c.timed_listed_ = true;
    timed_.emplace_back(&c);
}

std::unique_ptr<Entity> Scenes::detach(Entity& entity) {
    auto& siblings = entity.parent_ ? entity.parent_->children_ : roots_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& e) { return e.get() == &entity; });
    std::unique_ptr<Entity> owned = std::move(*it);
    siblings.erase(it);
    ++Entity::shape_changes_;
    entity.parent_ = nullptr;
    // Every move in the hierarchy starts here, and no hook runs before the entity is placed again.
    changed();
    return owned;
}

void Scenes::adopt_root(std::unique_ptr<Entity> root) {
    roots_.push_back(std::move(root));
    ++Entity::shape_changes_;
}

// --- the frame ---

void Scenes::frame(float real_dt) {
    ++frame_;
    // 1. clock
    game_.clock().advance(real_dt);
    // sound runs on real time: a paused game's sounds play on
    game_.audio().step(game_.clock().unscaled_dt());
    // 2. pending starts
    run_pending_starts();
    // 3. physics steps on the fixed step of game time, at most max_frame_time of it per frame
    physics_time_ += std::min(game_.clock().dt(), Clock::max_frame_time);
    while (physics_time_ >= Clock::fixed_step) {
        physics_time_ -= Clock::fixed_step;
        run_hook(0);
        game_.physics().step(Clock::fixed_step);
    }
    // 4. update, the navigation step, the animation step
    run_hook(1);
    // agents move after update, so animation events see where they are
    game_.navigation().step(game_.clock().dt());
    game_.animation().step(game_.clock().dt());
    // 5. sequences and delayed calls   6. late update   7. gui
    run_timed();
    run_hook(2);
    run_hook(3);
    // 8. due removals, then a requested scene change
    end_of_frame();
}

void Scenes::run_pending_starts() {
    // What keeps a component from starting (asleep, switched off, removed) changes only with the
    // generation or a switch of an unstarted component: when neither happened since a pass that
    // left the rest unstarted, this one would start none.
    if (starts_checked_ == generation_ && unstarted_switches_checked_ == unstarted_switches_) return;
    const std::uint64_t before = generation_;
    const std::uint64_t switches_before = unstarted_switches_;
    bool any = false;
    for (std::size_t i = 0; i < pending_start_.size(); ++i) {
        Component* c = pending_start_[i];
        if (c->destroyed_ || !c->woke_ || !c->enabled_ || !c->entity_->active_in_scene_) continue;
        c->started_ = true;
        c->refresh_runs();
        any = true;
        c->start();
    }
    if (any) std::erase_if(pending_start_, [](Component* c) { return c->started_; });
    // A start that changed the scene may have made one looked at earlier in the pass startable.
    if (generation_ == before && unstarted_switches_ == switches_before) {
        starts_checked_ = generation_;
        unstarted_switches_checked_ = unstarted_switches_;
    }
}

void Scenes::run_hook(int hook) {
    // Components added during the loop have not started, so they are left for the next frame.
    const std::vector<Component*>& list = steps_[hook];
    const std::size_t n = list.size();
    switch (hook) {
        case 0:
            for (std::size_t i = 0; i < n; ++i)
                if (list[i]->runs_) list[i]->physics_step();
            break;
        case 1:
            for (std::size_t i = 0; i < n; ++i)
                if (list[i]->runs_) list[i]->update();
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                if (list[i]->runs_) list[i]->late_update();
            break;
        default:
            for (std::size_t i = 0; i < n; ++i)
                if (list[i]->runs_) list[i]->gui();
            break;
    }
}

void Scenes::run_timed() {
    if (timed_.empty()) return;
    const double now = game_.clock().time();
    for (std::size_t i = 0; i < timed_.size(); ++i) {
        Component* c = timed_[i].get();
        if (c && !c->destroyed_ && c->run_timed(now, frame_)) continue;
        if (c) c->timed_listed_ = false;
        timed_[i] = nullptr;
    }
    std::erase_if(timed_, [](const Ref<Component>& r) { return r == nullptr; });
}

void Scenes::end_of_frame() {
    run_due_removals();
    if (pending_open_ >= 0) {
        const int index = pending_open_;
        pending_open_ = -1;
        close_scene(true);
        collect_garbage();
        open_scene(index);
    }
    collect_garbage();
}

void Scenes::run_due_removals() {
    const double now = game_.clock().time();
    // Hooks of a removal may ask for more; those join the end of the list and get another pass.
    for (bool removed = true; removed;) {
        removed = false;
        const std::size_t listed = removals_.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < listed; ++i) {
            if (removals_[i].due > now) {
                if (kept != i) removals_[kept] = removals_[i];
                ++kept;
                continue;
            }
            removed = true;
            if (Entity* e = removals_[i].entity.get(); e && !e->destroyed_) destroy_tree(*e);
        }
        removals_.erase(removals_.begin() + static_cast<std::ptrdiff_t>(kept),
                        removals_.begin() + static_cast<std::ptrdiff_t>(listed));
    }
}

void Scenes::destroy_tree(Entity& entity) {
    run_destroy_hooks(entity);
    graveyard_.push_back(detach(entity));
}

void Scenes::run_destroy_hooks(Entity& entity) {
    // Marked before any hook runs, so a hook cannot move a part of the tree out of its removal.
    visit_tree(entity, [](Entity& e) { e.destroyed_ = true; });
    // The whole tree leaves the physics world before its hooks: its parts hear nothing of each other.
    game_.physics().entity_leaving(entity);
    visit_tree(entity, [](Entity& e) {
        for (std::size_t i = 0; i < e.components_.size(); ++i) {
            Component& c = *e.components_[i];
            if (c.enable_delivered_) {
                c.enable_delivered_ = false;
                c.on_disable();
            }
        }
    });
    visit_tree(entity, [this](Entity& e) {
        e.active_in_scene_ = false;
        changed();
        for (std::size_t i = 0; i < e.components_.size(); ++i) {
            Component& c = *e.components_[i];
            c.destroyed_ = true;
            c.refresh_runs();
            for (Sequence& s : c.sequences_) stopped_sequences_.push_back(std::move(s));
            c.sequences_.clear();
            if (c.woke_) c.on_destroy();
        }
    });
}

void Scenes::collect_garbage() {
    stopped_sequences_.clear();
    if (graveyard_.empty()) return;
    auto gone = [](Component* c) { return c->destroyed_; };
    for (auto& list : steps_) std::erase_if(list, gone);
    std::erase_if(pending_start_, gone);
    // Freeing bumps every handle's generation: refs to the removed objects read null from here on.
    graveyard_.clear();
    std::erase_if(timed_, [](const Ref<Component>& r) { return r == nullptr; });
    std::erase_if(removals_, [](const Removal& r) { return r.entity == nullptr; });
}

}  // namespace rb
