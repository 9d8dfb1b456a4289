#include "engine/transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "engine/entity.h"

namespace rb {

const Transform* Transform::parent() const {
    const Entity* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

glm::mat4 Transform::world_matrix() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                      glm::scale(glm::mat4(1.0f), local_scale_);
    const Transform* p = parent();
    return p ? p->world_matrix() * local : local;
}

glm::vec3 Transform::transform_point(const glm::vec3& local) const {
    return glm::vec3(world_matrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::inverse_transform_point(const glm::vec3& world) const {
    return glm::vec3(glm::inverse(world_matrix()) * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->transform_point(local_position_) : local_position_;
}

glm::quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? glm::normalize(p->rotation() * local_rotation_) : local_rotation_;
}

void Transform::set_position(const glm::vec3& world) {
    const Transform* p = parent();
    local_position_ = p ? p->inverse_transform_point(world) : world;
    touch();
}

void Transform::set_rotation(const glm::quat& world) {
    const Transform* p = parent();
    local_rotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
    touch();
}

void Transform::look_at(const glm::vec3& target, const glm::vec3& world_up) {
    const Transform* p = parent();
    const glm::vec3 direction = target - (p ? p->transform_point(local_position_) : local_position_);
    if (glm::dot(direction, direction) < 1e-12f) return;
    // look_rotation is unit length already: a top-level entity takes it as it is.
    if (p) set_rotation(look_rotation(direction, world_up));
    else {
        local_rotation_ = look_rotation(direction, world_up);
        touch();
    }
}

void Transform::rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    if (glm::dot(axis, axis) < 1e-12f) return;
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    set_position(point + turn * (position() - point));
    set_rotation(turn * rotation());
}

glm::quat Transform::euler_to_quat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::quat Transform::look_rotation(const glm::vec3& direction, const glm::vec3& world_up) {
    if (glm::dot(direction, direction) < 1e-12f) return glm::quat(1, 0, 0, 0);
    if (world_up == glm::vec3(0, 1, 0)) {
        // The usual case, as a turn about y (yaw) after one about x (pitch), each from its
        // half-angle vector: the same rotation as the basis below with half the chain of square
        // roots, which per-frame look-ats of many entities feel.
        const float flat2 = direction.x * direction.x + direction.z * direction.z;
        const float flat = std::sqrt(flat2);
        const float length = std::sqrt(flat2 + direction.y * direction.y);
        if (flat > 1e-6f * length) {
            // cos yaw = z / flat, sin yaw = x / flat; cos pitch = flat / length, sin pitch = -y / length.
            float yc = flat + direction.z;
            float ys = direction.x;
            const float yaw2 = yc * yc + ys * ys;
            if (yaw2 < 1e-20f * flat2) {  // facing -z: a half turn
                yc = 0.0f;
                ys = 1.0f;
            } else {
                const float inv = 1.0f / std::sqrt(yaw2);
                yc *= inv;
                ys *= inv;
            }
            float pc = length + flat;
            float ps = -direction.y;
            const float inv_pitch = 1.0f / std::sqrt(pc * pc + ps * ps);
            pc *= inv_pitch;
            ps *= inv_pitch;
            // (yc, 0, ys, 0) × (pc, ps, 0, 0) as (w, x, y, z)
            return glm::quat(yc * pc, yc * ps, ys * pc, -ys * ps);
        }
    }
    const glm::vec3 f = glm::normalize(direction);
    glm::vec3 r = glm::cross(world_up, f);
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, -1), f);  // looking straight up or down
    if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace rb
