#include "engine/render/drawn_poses.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/entity.h"
#include "engine/transform.h"

namespace rb {

namespace {

std::uintptr_t address(const Entity& e) { return reinterpret_cast<std::uintptr_t>(&e); }

// The matrix that takes a pose at (`from_p`, `from_q`) to (`to_p`, `to_q`), in world space.
glm::mat4 moving_from_to(const glm::vec3& from_p, const glm::quat& from_q, const glm::vec3& to_p, const glm::quat& to_q) {
    return glm::translate(glm::mat4(1.0f), to_p) * glm::mat4_cast(to_q * glm::inverse(from_q)) *
           glm::translate(glm::mat4(1.0f), -from_p);
}

}  // namespace

void DrawnPoses::begin_frame(const std::vector<SteppedPose>& stepped, float fraction) {
    // NaN and anything out of [0, 1] (no frame leaves a whole step unstepped) draw the last step.
    fraction_ = fraction >= 0.0f && fraction <= 1.0f ? fraction : 1.0f;
    placed_.clear();
    bodies_.clear();
    for (const SteppedPose& s : stepped) {
        const glm::vec3 p = glm::mix(s.position_before, s.position_after, fraction_);
        const glm::quat q = glm::slerp(s.rotation_before, s.rotation_after, fraction_);
        bodies_.push_back({s.entity, s, moving_from_to(s.position_after, s.rotation_after, p, q)});
    }
    std::sort(bodies_.begin(), bodies_.end(), [](const Moving& a, const Moving& b) { return a.entity < b.entity; });
}

void DrawnPoses::place(const Transform& t, const glm::vec3& position, const glm::quat& rotation) {
    const glm::mat4 c = moving_from_to(t.position(), t.rotation(), position, glm::normalize(rotation));
    const std::uintptr_t key = address(t.entity());
    for (Placed& p : placed_)
        if (p.entity == key) {
            p = {key, t.world_version(), c};
            return;
        }
    placed_.push_back({key, t.world_version(), c});
}

const DrawnPoses::Moving* DrawnPoses::moving(std::uintptr_t entity) const {
    const auto it = std::lower_bound(bodies_.begin(), bodies_.end(), entity, [](const Moving& m, std::uintptr_t e) { return m.entity < e; });
    return it != bodies_.end() && it->entity == entity ? &*it : nullptr;
}

glm::mat4 DrawnPoses::correction(const Entity& e) const {
    if (bodies_.empty() && placed_.empty()) return glm::mat4(1.0f);
    // The nearest of the entity and its ancestors that was placed or moved decides.
    for (const Entity* at = &e; at; at = at->parent()) {
        const std::uintptr_t key = address(*at);
        for (const Placed& p : placed_)
            if (p.entity == key) return p.version == at->transform().world_version() ? p.correction : glm::mat4(1.0f);
        const Moving* m = moving(key);
        if (!m) continue;
        const Transform& t = at->transform();
        if (m->pose.version == t.world_version()) return m->correction;
        // Moved in code since the step: what still stands where the step left it is drawn
        // between its poses, the rest where it is now.
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        const bool kept_position = p == m->pose.position_after;
        const bool kept_rotation = q == m->pose.rotation_after;
        if (!kept_position && !kept_rotation) return glm::mat4(1.0f);
        const glm::vec3 drawn_p = kept_position ? glm::mix(m->pose.position_before, p, fraction_) : p;
        const glm::quat drawn_q = kept_rotation ? glm::slerp(m->pose.rotation_before, q, fraction_) : q;
        return moving_from_to(p, q, drawn_p, drawn_q);
    }
    return glm::mat4(1.0f);
}

glm::mat4 DrawnPoses::matrix(const Transform& t) const { return correction(t.entity()) * t.world_matrix(); }

DrawnPoses::Pose DrawnPoses::pose(const Transform& t) const {
    const glm::mat4 c = correction(t.entity());
    // The correction is a rigid motion: its upper 3 x 3 is a rotation.
    return {glm::vec3(c * glm::vec4(t.position(), 1.0f)), glm::normalize(glm::quat_cast(glm::mat3(c)) * t.rotation())};
}

}  // namespace rb
