#include "engine/scenes.h"

#include <algorithm>
#include <string>

#include "engine/game.h"
#include "engine/invariant.h"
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

// A new scene set is a change of make-up: no lookup kept for another one can be taken for its own.
Scenes::Scenes(Game& game, const SceneLibrary& library) : game_(game), library_(library) {
    SceneChanges::note(SceneChange::joined);
}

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
        SceneChanges::note(SceneChange::child_added);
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
        if (!(keep_survivors && root->survives())) closing.emplace_back(root.get());
    // A copy made by these hooks would outlive the scene that made it: none is made.
    closing_ = true;
    game_.physics().hold_reports();
    for (const Ref<Entity>& root : closing)
        if (Entity* e = root.get(); e && !e->removed()) game_.physics().entity_leaving(*e);
    game_.physics().release_reports();
    for (const Ref<Entity>& root : closing)
        if (Entity* e = root.get(); e && !e->removed()) run_destroy_hooks(*e);
    closing_ = false;
    // One pass moves every removed root out: detaching them one by one would cost the square.
    for (auto& root : roots_)
        if (root->removed()) graveyard_.push_back(std::move(root));
    std::erase_if(roots_, [](const std::unique_ptr<Entity>& root) { return root == nullptr; });
    SceneChanges::note(SceneChange::detached);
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
    if (parent && (parent->removed() || parent->scenes() != this)) {
        game_.log().error("a copy of " + source.asset->name + " was asked for under a removed entity");
        return nullptr;
    }
    std::unique_ptr<Entity> copy = library_.build_template(*source.asset);
    Entity* raw = copy.get();
    if (parent) parent->add_child(std::move(copy));
    else {
        roots_.push_back(std::move(copy));
        SceneChanges::note(SceneChange::child_added);
    }
    // Placed before it wakes, so its wake sees where it stands.
    if (position) raw->transform().set_position(*position);
    if (rotation) raw->transform().set_rotation(*rotation);
    join(*raw, parent ? parent->active_in_scene() : true);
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
    while (root->parent()) root = root->parent();
    root->keep_on_scene_change({});
}

Entity* Scenes::find(std::string_view path) const { return find_path(roots_, path); }

Entity* Scenes::find_by_tag(std::string_view tag) const {
    const std::uint64_t generation = this->generation();
    for (const TagLookup& kept : tag_lookups_)
        if (kept.generation == generation && kept.tag == tag) return kept.found.get();
    Entity* found = nullptr;
    for (const auto& root : roots_) {
        if (found) break;
        visit_tree(*root, [&](Entity& e) {
            if (!found && e.active_in_scene() && e.tag() == tag) found = &e;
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
    slot->generation = generation;
    slot->found = found;
    return found;
}

int Scenes::count_by_tag(std::string_view tag) const {
    int count = 0;
    for (const auto& root : roots_)
        visit_tree(*root, [&](Entity& e) { count += e.active_in_scene() && e.tag() == tag; });
    return count;
}

// --- joining, waking, activity ---

void Scenes::list_steps(Component& c) {
    for (std::size_t h = 0; h < hook_count; ++h)
        if (c.hooks() & hook_bit(static_cast<Hook>(h))) steps_[h].push_back(&c);
    pending_start_.push_back(&c);
}

void Scenes::join(Entity& entity, bool parent_active) {
    entity.join(*this, parent_active, {});
    for (const auto& c : entity.components()) list_steps(*c);
    for (const auto& child : entity.children()) join(*child, entity.active_in_scene());
}

void Scenes::component_added(Component& c, LifecycleKey) {
    RB_INVARIANT(c.phase() == Phase::built && c.entity().scenes() == this, "a component joins its entity's scene set unwoken");
    list_steps(c);
    if (c.entity().active_in_scene()) wake_components(c.entity());
}

void Scenes::wake_tree(Entity& entity) {
    if (entity.removed() || !entity.active_in_scene()) return;
    wake_components(entity);
    for (std::size_t i = 0; i < entity.child_count(); ++i) wake_tree(*entity.child(i));
}

void Scenes::wake_components(Entity& entity) {
    // A hook may switch the entity off or remove it part way; the rest then wait.
    for (std::size_t i = 0; i < entity.components().size(); ++i) {
        if (!entity.active_in_scene() || entity.removed()) return;
        entity.components()[i]->transition(Transition::wake, {});
    }
}

void Scenes::activity_changed(Entity& entity, LifecycleKey) {
    if (entity.active_in_scene()) {
        wake_components(entity);
        return;
    }
    for (std::size_t i = 0; i < entity.components().size(); ++i) entity.components()[i]->transition(Transition::entity_off, {});
}

void Scenes::list_timed(Component& c, LifecycleKey) {
    RB_INVARIANT(c.phase() != Phase::removed, "a removed component has nothing to run later");
    timed_.emplace_back(&c);
}

void Scenes::keep_until_frame_end(std::vector<Sequence>& ended, LifecycleKey) {
    for (Sequence& s : ended) stopped_sequences_.push_back(std::move(s));
}

std::unique_ptr<Entity> Scenes::detach(Entity& entity, LifecycleKey) {
    std::unique_ptr<Entity> owned;
    if (Entity* parent = entity.parent()) {
        owned = parent->take_child(entity, {});
    } else {
        auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& e) { return e.get() == &entity; });
        RB_INVARIANT(it != roots_.end(), "an entity without a parent is a top-level entity of its scene set");
        owned = std::move(*it);
        roots_.erase(it);
    }
    // Every move in the hierarchy starts here, and no hook runs before the entity is placed again.
    SceneChanges::note(SceneChange::detached);
    return owned;
}

void Scenes::adopt_root(std::unique_ptr<Entity> root, LifecycleKey) {
    roots_.push_back(std::move(root));
    SceneChanges::note(SceneChange::child_added);
}

// --- the frame ---

void Scenes::frame(float real_dt) {
    ++frame_;
    // 1. clock, then the sound step: sound runs on real time, so a paused game's sounds play on
    game_.clock().advance(real_dt);
    game_.audio().step(game_.clock().unscaled_dt());
    // 2. pending starts
    run_pending_starts();
    // 3. physics steps on the fixed step of game time, at most max_frame_time of it per frame:
    //    each runs physics_step, then the world's step, which ends with the contact reports
    physics_time_ += std::min(game_.clock().dt(), Clock::max_frame_time);
    while (physics_time_ >= Clock::fixed_step) {
        physics_time_ -= Clock::fixed_step;
        run_step<Hook::physics_step>();
        game_.physics().step(Clock::fixed_step);
    }
    // What is drawn lies between the last step's poses, by the share of a step not yet run.
    game_.drawn_poses().begin_frame(game_.physics().last_step(), static_cast<float>(physics_time_ / Clock::fixed_step));
    // 4. update, the navigation step, the animation step
    run_step<Hook::update>();
    // agents move after update, so animation events see where they are
    game_.navigation().step(game_.clock().dt());
    game_.animation().step(game_.clock().dt());
    // 5. sequences and delayed calls   6. late update   7. gui
    run_timed();
    run_step<Hook::late_update>();
    run_step<Hook::gui>();
    // 8. due removals, then a requested scene change
    end_of_frame();
}

void Scenes::run_pending_starts() {
    // What keeps a component from starting (asleep, switched off, removed) changes only with the
    // make-up or a switch of an unstarted component: when neither happened since a pass that
    // left the rest unstarted, this one would start none.
    const std::uint64_t before = SceneChanges::stamp(ChangeScope::makeup, ChangeScope::start_gates);
    if (starts_checked_ == before) return;
    bool any = false;
    for (std::size_t i = 0; i < pending_start_.size(); ++i) {
        Component* c = pending_start_[i];
        if (c->phase() != Phase::woken || !c->enabled() || !c->entity().active_in_scene()) continue;
        any = true;
        c->transition(Transition::start, {});
    }
    if (any) std::erase_if(pending_start_, [](Component* c) { return c->phase() == Phase::started; });
    // A start that changed the scene may have made one looked at earlier in the pass startable.
    if (SceneChanges::stamp(ChangeScope::makeup, ChangeScope::start_gates) == before) starts_checked_ = before;
}

template <Hook H>
void Scenes::run_step() {
    // Components added during the loop have not started, so they are left for the next frame.
    // The list only grows while a step runs (removed components leave it at the end of the
    // frame); the bound check keeps a scene opened at once from a hook from reading past it.
    const std::vector<Component*>& list = steps(H);
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        Component& c = *list[i];
        if (!c.runs()) continue;
        if constexpr (H == Hook::physics_step) c.physics_step();
        else if constexpr (H == Hook::update) c.update();
        else if constexpr (H == Hook::late_update) c.late_update();
        else c.gui();
    }
}

void Scenes::run_timed() {
    if (timed_.empty()) return;
    const double now = game_.clock().time();
    for (std::size_t i = 0; i < timed_.size(); ++i) {
        Component* c = timed_[i].get();
        if (c && c->run_timed(now, frame_, {})) continue;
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
            if (Entity* e = removals_[i].entity.get(); e && !e->removed()) destroy_tree(*e);
        }
        removals_.erase(removals_.begin() + static_cast<std::ptrdiff_t>(kept),
                        removals_.begin() + static_cast<std::ptrdiff_t>(listed));
    }
}

void Scenes::destroy_tree(Entity& entity) {
    run_destroy_hooks(entity);
    graveyard_.push_back(detach(entity, {}));
}

void Scenes::run_destroy_hooks(Entity& entity) {
    // Marked before any hook runs, so a hook cannot move a part of the tree out of its removal.
    visit_tree(entity, [](Entity& e) { e.mark_removed({}); });
    // The whole tree leaves the physics world before its hooks: its parts hear nothing of each other.
    game_.physics().entity_leaving(entity);
    visit_tree(entity, [](Entity& e) {
        for (std::size_t i = 0; i < e.components().size(); ++i) e.components()[i]->transition(Transition::leave, {});
    });
    visit_tree(entity, [](Entity& e) {
        e.leave_scene({});
        SceneChanges::note(SceneChange::left);
        for (std::size_t i = 0; i < e.components().size(); ++i) e.components()[i]->transition(Transition::remove, {});
    });
}

void Scenes::collect_garbage() {
    stopped_sequences_.clear();
    if (graveyard_.empty()) return;
    auto gone = [](Component* c) { return c->phase() == Phase::removed; };
    for (auto& list : steps_) std::erase_if(list, gone);
    std::erase_if(pending_start_, gone);
    // Freeing bumps every handle's generation: refs to the removed objects read null from here on.
    graveyard_.clear();
    std::erase_if(timed_, [](const Ref<Component>& r) { return r == nullptr; });
    std::erase_if(removals_, [](const Removal& r) { return r.entity == nullptr; });
}

}  // namespace rb
