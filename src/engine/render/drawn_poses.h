#pragma once
// Where things are drawn this frame. Physics steps on a fixed step of game time while a frame
// lasts as long as the display's, so a body's pose changes only on the frames a step ran and
// would judder on a screen whose rate is not the step's. Drawing takes each moving body between
// its pose before the last step and after it, by the share of a step that has passed since (the
// rest of the frames' time not yet stepped); its entity's descendants ride with it. A camera
// that follows a body is drawn at the pose it worked out from what is drawn. Game state never
// reads any of this: transforms, recordings and replays are the same with it as without it.

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/physics_world.h"

namespace rb {

class Entity;
class Transform;

class DrawnPoses {
public:
    // After the frame's physics steps, before its update: the bodies the last step moved, and
    // how far [0, 1] the frame has gone into the next step. The places of the last frame go.
    void begin_frame(const std::vector<SteppedPose>& stepped, float fraction);

    // `t`'s entity is drawn at the world pose `position`, `rotation` this frame (a follow
    // camera's, in late update), as long as its transform stays as it is now.
    void place(const Transform& t, const glm::vec3& position, const glm::quat& rotation);

    // The world matrix `t`'s entity is drawn with: its own, unless it or an ancestor was placed
    // this frame or moved by the last step. What code moved since the step is drawn where it
    // stands (a teleport lands at once); a body whose position alone was set (turned in code,
    // say) is still drawn between its positions.
    glm::mat4 matrix(const Transform& t) const;
    // The world pose `t`'s entity is drawn at (the matrix's, its scale left out).
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
    };
    Pose pose(const Transform& t) const;

    float fraction() const { return fraction_; }
    // How many bodies are drawn between their poses this frame (tests, benchmarks).
    std::size_t moving_count() const { return bodies_.size(); }

private:
    struct Moving {
        std::uintptr_t entity;
        SteppedPose pose;
        glm::mat4 correction;  // drawn pose times the inverse of the pose after the step
    };
    struct Placed {
        std::uintptr_t entity;
        std::uint64_t version;
        glm::mat4 correction;
    };

    // The correction of the matrices of `e` and its descendants; identity when there is none.
    glm::mat4 correction(const Entity& e) const;
    const Moving* moving(std::uintptr_t entity) const;

    std::vector<Moving> bodies_;  // sorted by entity
    std::vector<Placed> placed_;  // few: the follow cameras
    float fraction_ = 0.0f;
};

}  // namespace rb
