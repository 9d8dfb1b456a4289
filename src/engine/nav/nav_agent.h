#pragma once
// An entity that walks the navigation mesh. Its crowd agent moves in the frame's navigation step
// (after update, before the animation step and timed sequences); the entity's position follows
// it on the mesh and the entity turns toward its motion. An agent that is disabled, or on an
// entity switched off, leaves the crowd and does not move.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/component.h"
#include "engine/registry.h"

namespace rb {

class Navigation;
struct NavAgentRecord;

class NavAgent : public Component {
public:
    NavAgent() = default;
    ~NavAgent() override;
    NavAgent(const NavAgent&) = delete;
    NavAgent& operator=(const NavAgent&) = delete;

    float speed = 3.5f;             // [m/s] at most
    float acceleration = 8.0f;      // [m/s²]
    float angular_speed = 120.0f;   // [degrees/s] turning toward the motion
    float stopping_distance = 0.0f; // [m] short of the destination where it stops
    float radius = 0.5f;            // [m] for avoidance
    float height = 2.0f;            // [m]
    // A stopped agent does not move; un-stopping goes on toward the destination.
    bool stopped = false;

    // Heads for `point` (the nearest reachable point when the point itself cannot be reached).
    // An agent farther than 2 m from the mesh is not on it: nothing changes, with one warning.
    // On a disabled agent the destination is kept and walked to once the agent is enabled again
    // (one warning).
    void set_destination(const glm::vec3& point);
    glm::vec3 destination() const { return destination_; }

    // Where the agent is in its navigation, as the crowd sees it. Off the crowd: `unplaced`
    // (placed at its next step where its entity stands) or `off_mesh` (farther than 2 m from the
    // mesh where it stood: tried again once it moves). In the crowd: `idle` (nothing to walk to,
    // or its destination lies on no polygon of the mesh: tried again when it next joins the
    // crowd), `routing` (a destination not yet given to the crowd: given at the next step),
    // `moving` (the crowd walks it), `retargeting` (walking while a moved destination waits for
    // its turn, see Navigation::retarget_period), `arrived`, `held` (stopped: pinned where it
    // stopped, whatever pushes it).
    enum class State : std::uint8_t { unplaced, off_mesh, idle, routing, moving, retargeting, arrived, held };
    State state() const { return state_; }

    // Whether the agent stands on the mesh (in the crowd).
    bool on_mesh() const { return state_ != State::unplaced && state_ != State::off_mesh; }
    // [m/s] world velocity of the last navigation step; zero off the mesh.
    glm::vec3 velocity() const;

    void wake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    static void describe(Describe<NavAgent>& d);

private:
    friend class Navigation;

    // What happened to the agent, for transition.
    enum class Event : std::uint8_t {
        destination_given,  // a destination was taken (set, or written as the field)
        left_crowd,         // it left the crowd (disabled, switched off, moved by code, a new mesh)
        not_placed,         // placing it failed: it stands too far from the mesh
        placed,             // it joined the crowd
        stopped,            // `stopped` was found set: it is held
        went_on,            // `stopped` was found cleared while held
        already_there,      // a destination within its stopping distance: no search
        routed,             // the crowd took its destination
        not_routed,         // the destination resolved to no polygon of the mesh
        reached,            // the crowd brought it to its destination
    };
    // The one place state_ and goal_open_ change; Navigation calls it for every event, next to
    // what the event asks of the crowd.
    void transition(Event what);

    void unregister();

    glm::vec3 destination_{0.0f};  // scene field "destination"; writing it from a step re-routes
    // A destination was given and not reached: walked to once the agent is (back) on its way.
    bool goal_open_ = false;
    State state_ = State::unplaced;
    Navigation* nav_ = nullptr;          // set while registered; the navigation outlives every scene
    NavAgentRecord* record_ = nullptr;   // the navigation's notes, while registered
    bool warned_disabled_ = false;
};

}  // namespace rb
