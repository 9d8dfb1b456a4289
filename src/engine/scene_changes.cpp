/*
 * Looks up which scopes a scene change reaches and stamps those scopes with a fresh count. A row
 * of the table is one byte with a bit per scope, and its rows must stay in SceneChange's order.
 * SceneChanges::note_pose bypasses the table, so a scope added to the pose row would not be
 * stamped by it.
 */
#include "engine/scene_changes.h"

#include "engine/invariant.h"

namespace rb {

namespace {

// Scope 1, shape, becomes 2, so makeup | shape is 3; a byte has room for eight scopes.
constexpr std::uint8_t bit(ChangeScope scope) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(scope)); }

constexpr std::uint8_t makeup = bit(ChangeScope::makeup);
constexpr std::uint8_t shape = bit(ChangeScope::shape);
constexpr std::uint8_t start_gates = bit(ChangeScope::start_gates);
constexpr std::uint8_t poses = bit(ChangeScope::poses);

// Which scopes each kind of change reaches, in SceneChange's order.
constexpr std::array<std::uint8_t, static_cast<std::size_t>(SceneChange::count)> reaches = {
    makeup,                 // joined
    makeup,                 // left
    makeup | shape,         // detached
    shape,                  // child_added
    makeup,                 // activity
    shape,                  // own_flag
    makeup,                 // tag
    makeup | shape,         // component_added
    shape,                  // component_switched
    shape | start_gates,    // unstarted_switched
    poses,                  // pose
};

}  // namespace

std::uint8_t SceneChanges::scopes_of(SceneChange change) {
    const auto index = static_cast<std::size_t>(change);
    RB_INVARIANT(index < reaches.size(), "a scene change is one of SceneChange's kinds");
    return reaches[index];
}

void SceneChanges::note(SceneChange change) {
    const std::uint8_t scopes = scopes_of(change);
    // Counted once before stamping, so scopes reached together share one value, larger than
    // earlier stamps.
    ++count_;
    for (std::size_t s = 0; s < stamps_.size(); ++s)
        if (scopes & (1u << s)) stamps_[s] = count_;
}

}  // namespace rb
