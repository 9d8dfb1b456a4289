#pragma once
// A first-person weapon: its type, its named states (poses such as "Reload" that other parts
// switch on and off), the springs that move its model when it fires or reloads and settle back,
// its clip, and the shot: a ray from the first-person camera that hands one damage record to the
// receivers it meets.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Animator;
class AudioSource;

class FPWeapon : public Component {
public:
    enum Type : std::int32_t { custom = 0, firearm = 1, melee = 2, thrown = 3 };

    std::int32_t weapon_type = custom;
    Ref<Entity> model;               // what the player sees of the weapon
    float damage = 10.0f;            // per shot
    float range = 200.0f;            // [m]
    float fire_interval = 0.15f;     // [s of game time] between shots
    std::int32_t clip_size = 10;     // rounds a full clip holds (firearms)
    std::int32_t ammo = 10;          // rounds in the clip
    float reload_duration = 1.5f;    // [s of game time]
    std::string reload_sound;        // clip played when a reload starts
    std::string fire_sound;          // clip played by each shot
    glm::vec3 rotation_offset{0.0f};  // [degrees] about x, y, z; taken up by refresh()
    std::vector<std::string> states;  // the states it knows
    glm::vec3 recoil_position{0.0f, 0.0f, -0.03f};  // spring kick of one shot
    glm::vec3 recoil_angle{-3.0f, 0.0f, 0.0f};      // [degrees]
    float spring_stiffness = 150.0f;  // [1/s^2] pull back to the rest pose
    float spring_damping = 18.0f;     // [1/s]

    // When it first wakes: the rest pose, the states (all off), its AudioSource.
    void wake() override;
    // Every frame: the springs move the entity about its rest pose.
    void update() override;

    // The index of a listed state, or -1. Per-frame callers keep the index.
    int state_index(std::string_view name) const;
    // A state not listed reads off and cannot be switched on.
    bool state(std::string_view name) const { return state(state_index(name)); }
    bool state(int index) const;
    void set_state(std::string_view name, bool on);
    void set_state(int index, bool on);

    // Kicks the springs: `positional` [m] and `angular` [degrees] are roughly the offsets the
    // entity moves within the first 1/60 s.
    void spring_impulse(const glm::vec3& positional, const glm::vec3& angular);
    // Re-applies the settings: the rotation offset, the clip bounds, the pose.
    void refresh();

    bool is_firearm() const { return weapon_type == firearm; }
    bool clip_full() const { return ammo >= clip_size; }
    void fill_clip() { ammo = clip_size; empty_warned_ = false; }
    // Whether the interval since the last shot has passed and a round is there (firearms).
    bool ready_to_fire(double now) const;
    // One shot from `origin` along `direction` (unit), not hitting `shooter` or its children:
    // the first solid collider within range gets the damage. Call only when ready_to_fire.
    // Returns the entity hit, or null.
    Entity* fire(const glm::vec3& origin, const glm::vec3& direction, Entity& shooter);
    // One warning the first time an empty clip fires, until the clip is filled again.
    void warn_empty();

    void check(SceneCheck& report) const;
    static void describe(Describe<FPWeapon>& d);

private:
    void apply_pose();

    Ref<AudioSource> audio_;
    Ref<Animator> animator_;  // its state "Fire", when it has one, shows each shot
    std::vector<std::uint8_t> state_on_;
    glm::vec3 rest_position_{0.0f};
    glm::quat rest_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat offset_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 spring_position_{0.0f}, spring_velocity_{0.0f};
    glm::vec3 spring_angle_{0.0f}, spring_angular_velocity_{0.0f};
    double last_shot_ = -1e9;
    bool empty_warned_ = false;
};

}  // namespace rb
