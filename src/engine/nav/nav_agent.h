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

    // Whether the agent stands on the mesh (in the crowd).
    bool on_mesh() const { return crowd_index_ >= 0; }
    // [m/s] world velocity of the last navigation step; zero off the mesh.
    glm::vec3 velocity() const { return velocity_; }

    void wake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    static void describe(Describe<NavAgent>& d);

private:
    friend class Navigation;

    void unregister();

    glm::vec3 destination_{0.0f};  // scene field "destination"; writing it from a step re-routes

    // Kept by Navigation.
    Navigation* nav_ = nullptr;   // set while registered; the navigation outlives every scene
    int crowd_index_ = -1;        // -1: not in the crowd
    std::uint32_t serial_ = 0;    // spreads re-routing over frames
    glm::vec3 written_{0.0f};     // where the last step put the entity; anything else is a move by code
    glm::vec3 seen_destination_{0.0f};
    glm::vec3 sent_{0.0f};        // the destination the crowd is routing to
    glm::vec3 hold_{0.0f};        // where a stopped agent stays
    glm::vec3 velocity_{0.0f};
    float closest_ = 1e30f;         // [m] nearest it came to its goal since routed
    int stalled_frames_ = 0;        // steps since it last came closer
    float applied_[5] = {-1, -1, -1, -1, -1};  // speed, acceleration, radius, height, stopping distance in the crowd
    bool placement_tried_ = false;  // off the mesh at `written_`: tried again only once it moves
    bool has_destination_ = false;
    bool routed_ = false;           // the crowd has a target for it
    bool target_pending_ = false;   // a destination not yet given to the crowd
    bool arrived_ = false;
    bool held_ = false;             // stopped and pinned
    bool warned_off_mesh_ = false;
    bool warned_disabled_ = false;
};

}  // namespace rb
