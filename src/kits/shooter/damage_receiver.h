#pragma once
// What a hit does to the object it lands on. A weapon's ray (or the headless runner's `hit`
// step) gives one damage record to the receivers of the collider's entity, or else of its
// nearest ancestor that has one; game types derive from the receiver to replace its steps.

#include <string>

#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/entity.h"
#include "engine/registry.h"

namespace rb {

struct DamageRecord {
    float amount = 0.0f;  // hit points the weapon deals
    glm::vec3 point{0.0f};      // where the ray met the collider, world
    glm::vec3 direction{0.0f};  // the ray's direction, world, unit length
    Ref<Entity> source;         // who fired; may be unset
};

class DamageReceiver : public Component {
public:
    float health = 100.0f;    // the kit's own bookkeeping; derived types may keep their own
    std::string death_sound;  // clip played once on the entity's AudioSource by the kill request

    // When the entity first wakes: finds the entity's AudioSource. Derived types call it first.
    void wake() override;
    // One hit: lowers `health` by the record's amount and sends the kill request when it reaches 0.
    virtual void Damage(const DamageRecord& record);
    // The kill request: plays the death sound once.
    virtual void Die();

    static void describe(Describe<DamageReceiver>& d);

protected:
    AudioSource* audio() const { return audio_.get(); }

private:
    Ref<AudioSource> audio_;
    bool killed_ = false;  // the kill request was sent for this receiver's own health
};

// The receivers a hit on `hit` reaches: those on the entity, else those on its nearest ancestor
// that has any. Disabled receivers are reached too: a dead body still takes hits.
// Returns how many receivers took the hit.
int deliver_hit(Entity& hit, const DamageRecord& record);
// Sends the kill request to the same receivers; returns how many took it.
int deliver_kill(Entity& hit);

}  // namespace rb
