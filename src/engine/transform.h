#pragma once
// Position, rotation and scale of an entity, local to its parent. Axes: +y up, +z forward,
// +x right. A positive angle about +y turns +z toward +x.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene_changes.h"

namespace rb {

class Entity;

class Transform {
public:
    explicit Transform(Entity& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    const glm::vec3& local_position() const { return local_position_; }
    const glm::quat& local_rotation() const { return local_rotation_; }
    const glm::vec3& local_scale() const { return local_scale_; }
    void set_local_position(const glm::vec3& p) {
        local_position_ = p;
        touch();
    }
    void set_local_rotation(const glm::quat& r) {
        local_rotation_ = glm::normalize(r);
        touch();
    }
    void set_local_scale(const glm::vec3& s) {
        local_scale_ = s;
        touch();
    }

    // Grows whenever the local pose is set (or the entity changes parent): the stamp of that
    // change in SceneChanges' poses scope, larger than every version any transform had before.
    // A world pose is unchanged while the largest version along its chain of parents is, which
    // is far cheaper to check than the pose itself.
    std::uint64_t version() const { return version_; }
    void touch() { version_ = SceneChanges::note_pose(); }
    // The largest version from this transform up to the top: the world pose is unchanged while
    // this is, so a world position worked out once can be kept until it grows.
    std::uint64_t world_version() const;

    glm::vec3 position() const;
    glm::quat rotation() const;
    void set_position(const glm::vec3& world);
    void set_rotation(const glm::quat& world);
    // World rotation from Euler degrees, applied about z, then x, then y.
    void set_euler_angles(const glm::vec3& degrees) { set_rotation(euler_to_quat(degrees)); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    // Local space to world space and back.
    glm::mat4 world_matrix() const;
    glm::vec3 transform_point(const glm::vec3& local) const;
    glm::vec3 inverse_transform_point(const glm::vec3& world) const;

    // Turns forward toward `target` (world), keeping `world_up` as close to up as it can.
    void look_at(const glm::vec3& target, const glm::vec3& world_up = {0, 1, 0});
    // Turns the entity about `axis` through `point` (world) by `degrees`, moving it on the circle.
    void rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees);

    Entity& entity() const { return owner_; }

    static glm::quat euler_to_quat(const glm::vec3& degrees);
    // The rotation whose forward is `direction` (need not be unit length; zero keeps identity).
    static glm::quat look_rotation(const glm::vec3& direction, const glm::vec3& world_up = {0, 1, 0});

private:
    const Transform* parent() const;

    Entity& owner_;
    glm::vec3 local_position_{0.0f};
    glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 local_scale_{1.0f};
    std::uint64_t version_ = 0;
};

}  // namespace rb
