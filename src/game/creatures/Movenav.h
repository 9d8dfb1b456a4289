#pragma once
// The chasing creature: walks to the player over the navigation mesh, attacks within 3 units,
// loses 10 life for every hit whatever the weapon dealt, dies at 0 life (or at once from a head
// hit, or when every creature is told to die), pays its cash and counts one mission step (not
// when told to die: the save-me offer clearing the field earns nothing), and is removed 2 s later. Its path points are switched on and off as it passes "Path" markers.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/nav/nav_agent.h"
#include "kits/bars/progress_bar.h"
#include "kits/shooter/damage_receiver.h"

namespace rb {

class Collider;

class Movenav : public DamageReceiver {
public:
    float life = 100.0f;     // hit points
    std::string state;       // the animation state played when a hit does not kill
    Ref<AudioSource> step1;  // footsteps, played by the walk clip's events
    Ref<AudioSource> step2;
    Ref<AudioSource> TrexRoar;
    std::int32_t cashamount = 0;  // paid on death

    // The receiver's own wake first; then chasing, and the agent and animator of the entity.
    void wake() override;
    // Before the first frame: the health bar starts full at `life`.
    void start() override;
    // Every frame: level over, death, the all-die switch, then the chase.
    void update() override;
    // One hit from the shooter kit: always 10 life, whatever the record says.
    void Damage(const DamageRecord& record) override;
    // The shooter kit's outright kill: the body falls but is neither paid, counted nor removed.
    void Die() override;
    // When another collider enters the creature's trigger volume: "Path" markers switch points.
    void trigger_enter(Collider& other) override;

    // The creature path hands over its points.
    void AssaignPath(const std::vector<Ref<Entity>>& paths) { pathtoFollow = paths; }
    // The death routine of a kill: pays and counts one mission. Callers make sure it runs once
    // per creature.
    void Death();
    // Animation event at the end of an attack swing: hurts a close player or resumes the chase.
    void EndAttack();
    // Animation events of the walk and roar clips.
    void Step1();
    void Step2();
    void TrexRoarplay();
    void TrexRoarStop();

    static void describe(Describe<Movenav>& d);

private:
    // The death routine; `earned` pays the creature's cash and counts its mission.
    void die(bool earned);
    friend class HeadShort;  // a head hit kills the body and marks it dead

    static constexpr float attack_distance = 3.0f;  // [m] strictly closer than this is in reach
    static constexpr float hit_worth = 10.0f;       // life lost per hit

    float player_distance() const;
    // The animator's parameters by index, looked up once: the chase sets them every frame.
    void set_param(int index, bool value) const;


    Ref<Animator> _animator;
    Ref<NavAgent> _navMeshAgent;
    Ref<Entity> Player;
    Ref<ProgressBar> bar;
    std::vector<Ref<Entity>> pathtoFollow;
    std::int32_t current = 0;
    int attack_param_ = -1;  // "Attack"
    int follow_param_ = -1;  // "IsFollow"
    bool death = false;
    bool attack = false;
    bool walk = true;
};

}  // namespace rb
