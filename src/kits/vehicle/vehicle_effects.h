#pragma once
// The particles a scene's vehicles throw up, read from the vehicle kit's state after the frame's
// physics: dust behind the rear wheels that touch the ground (more the faster they roll and the
// more they slide), exhaust at the tail of the vehicle being driven, and sparks where a vehicle
// is stopped hard. One per scene; it finds the scene's vehicles again whenever the scenes'
// make-up changes. The emitters it feeds are world-space ParticleEmitters, usually on its own
// entity. Drawing only: nothing here changes a vehicle or the game.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class ParticleEmitter;
class Vehicle;

class VehicleEffects : public Component {
public:
    Ref<ParticleEmitter> dust;
    Ref<ParticleEmitter> exhaust;
    Ref<ParticleEmitter> sparks;
    float dust_rate = 30.0f;      // [particles / s] per rear wheel on the ground at 10 m/s without sliding
    float exhaust_rate = 12.0f;   // [particles / s] at rest; doubled at the vehicle's top speed
    float impact_speed = 6.0f;    // [m/s] of speed lost within one frame that shows sparks
    int impact_sparks = 40;       // sparks of the hardest impact (half as many at impact_speed)

    void late_update() override;

    void check(SceneCheck& report) const;
    static void describe(Describe<VehicleEffects>& d);

private:
    struct Tracked {
        Ref<Vehicle> vehicle;
        glm::vec3 velocity{0.0f};  // [m/s, world] at the last frame
        bool has_velocity = false;
        float dust_owed[2] = {0.0f, 0.0f};  // parts of a particle owed by each rear wheel
        float exhaust_owed = 0.0f;
    };

    void find_vehicles();
    void follow(Tracked& t, float dt);

    std::vector<Tracked> tracked_, next_;
    std::vector<Ref<Vehicle>> found_;
    std::uint64_t generation_ = 0;  // of the scenes' make-up when the vehicles were last found
    bool looked_ = false;
};

}  // namespace rb
