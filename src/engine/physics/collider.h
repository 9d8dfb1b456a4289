#pragma once
// Base of the collider types. A collider belongs to the nearest Body on its entity or an
// ancestor; with none it is static and follows its entity. Sizes are scaled by the entity's world
// scale. Switching the collider or its entity off, or removing it, takes it out of the world.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Body;
class PhysicsWorld;

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    glm::vec3 center{0.0f};  // [m, local]
    bool trigger = false;    // overlaps are reported; nothing is pushed

    // The Body this collider belongs to: on its own entity or the nearest ancestor; nullptr when static.
    Body* body() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    // The collider's surface as world-space triangles, appended (indices into `vertices`).
    virtual void world_triangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const = 0;

    // Creation order: the order of contact reports within a step.
    std::uint64_t serial() const { return serial_; }

protected:
    template <class T>
    static void describe_common(Describe<T>& d) {
        d.template field<&Collider::center>("center");
        d.template field<&Collider::trigger>("trigger");
    }
    // The world scale of the entity, per axis (absolute).
    glm::vec3 world_scale() const;

private:
    friend class PhysicsWorld;
    std::uint64_t serial_;
    std::int32_t slot_ = -1;  // the world's record; -1 when out of the world
    bool leaving_ = false;     // its entity was asked to go: it stays out of the world
};

}  // namespace rb
