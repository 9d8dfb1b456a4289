/*
 * Runs a creature that chases the player, attacks within reach and dies from hits. wake() caches
 * the agent, the animator and its parameter indices, and start() fills the health bar; update()
 * then steers each frame, while Damage() lowers `life`. Deaths by damage and by
 * `UIManager::dieall` meet in die(), which shuts the creature down and pays only when it was
 * earned. The agent, animator and bar may each be absent, so their uses are guarded.
 */
#include "game/creatures/Movenav.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "game/play/LoopMissionController.h"
#include "game/play/UIManager.h"
#include "kits/bars/bar_spawner.h"
#include "kits/shooter/surface_type.h"

namespace rb {

namespace {

// `life` as the bar's whole number, truncated toward zero; nothing when it does not fit an int32.
std::optional<std::int32_t> whole_life(float life) {
    // Converting a float outside the int32 range is undefined, so it is refused first. The upper
    // bound is exclusive because 2147483648 is one past the largest int32; NaN fails both
    // comparisons and is refused too.
    if (!(life > -2147483648.0f && life < 2147483648.0f)) return std::nullopt;
    return static_cast<std::int32_t>(life);
}

std::string show_life(float life) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(life));
    return text;
}

}  // namespace

void Movenav::wake() {
    DamageReceiver::wake();
    attack = false;
    walk = true;
    _navMeshAgent = entity().get_component<NavAgent>();
    _animator = entity().get_component<Animator>();
    if (const Animator* animator = _animator.get()) {
        attack_param_ = animator->parameter_index("Attack");
        follow_param_ = animator->parameter_index("IsFollow");
        if (attack_param_ < 0 || follow_param_ < 0)
            game().log().warning("Movenav on " + entity().name() + ": its Animator lacks \"Attack\" or \"IsFollow\"");
    }
}

void Movenav::set_param(int index, bool value) const {
    // A negative index means the animator has no such parameter; wake() has warned about it, so it
    // is skipped quietly here.
    if (Animator* animator = _animator.get(); animator && index >= 0) animator->set_bool(index, value);
}

void Movenav::start() {
    const BarSpawner* spawner = entity().get_component<BarSpawner>();
    // Without a BarSpawner `bar` is null, and Damage() then works on `life` alone.
    bar = spawner ? spawner->bar_of_instance() : nullptr;
    if (ProgressBar* b = bar.get()) {
        if (const auto full = whole_life(life)) {
            // Maximum and value both take the starting life, so the bar begins full whatever the
            // scene gave as `life`.
            b->max = *full;
            b->value = *full;
        } else {
            game().log().warning("Movenav on " + entity().name() + ": life " + show_life(life) +
                                 " does not fit the health bar; the bar is left as it is");
        }
    }
    attack = false;
    walk = true;
}

float Movenav::player_distance() const {
    const Entity* player = Player.get();
    // Infinity makes the tests against `attack_distance` fail, so a missing player is never in
    // reach.
    return player ? glm::length(player->transform().position() - transform().position())
                  : std::numeric_limits<float>::infinity();
}

void Movenav::update() {
    // The level is over: the creature goes at the end of this frame, unpaid.
    if (const LoopMissionController* missions = LoopMissionController::Instance.get(); missions && missions->LevelComplete)
        game().scenes().remove(entity());
    if (death) return;
    if (UIManager::dieall) {
        // Unpaid, unlike a death from damage. Setting `death` makes later updates return early, so
        // die() is not run again from here.
        die(false);
        death = true;
        return;
    }
    // Looked up again each frame, so a replaced player is followed; EndAttack() uses the reference
    // stored here.
    Player = game().scenes().find_by_tag("Player");
    if (!Player) return;
    NavAgent* agent = _navMeshAgent.get();
    if (!agent || !agent->enabled()) return;
    const float distance = player_distance();
    // The stop is lifted before the distance is tested, so the agent moves again once the player
    // is out of reach; the branch below stops it anew while the player is near.
    if (agent->stopped) agent->stopped = false;
    set_param(attack_param_, attack);
    set_param(follow_param_, walk);
    agent->set_destination(Player->transform().position());
    // Strictly less: at exactly `attack_distance` the creature keeps moving.
    if (distance < attack_distance) {
        agent->stopped = true;
        attack = true;
        walk = false;
        set_param(attack_param_, true);
        set_param(follow_param_, false);
    }
}

// The record is not read, so every hit costs `hit_worth` whatever caused it.
void Movenav::Damage(const DamageRecord&) {
    game().log().info("demage check");
    if (ProgressBar* b = bar.get()) {
        // The subtraction starts from the clamped value, so the bar does not sink further with
        // each hit. With a minimum of 0 and a hit of 10, 5 becomes -5, which current() reports as
        // 0; the next hit writes -10.
        const std::int32_t shown = b->current();
        // Compares before subtracting, because going below the smallest int32 would overflow.
        if (shown >= std::numeric_limits<std::int32_t>::min() + static_cast<std::int32_t>(hit_worth))
            b->value = shown - static_cast<std::int32_t>(hit_worth);
        else
            game().log().warning("Movenav on " + entity().name() + ": the health bar is at its lowest; it stays");
    }
    life -= hit_worth;
    // `life` decides, not the bar: 10 left and a hit of 25 gives -15 and a death. Once `death` is
    // set neither branch runs, so later hits lower the numbers but pay nothing.
    if (life > 0.0f && !death) {
        game().log().info("Demage " + show_life(life));
        if (Animator* animator = _animator.get()) animator->play(state, 0, 0.25f);
    } else if (life <= 0.0f && !death) {
        death = true;
        Death();
    }
}

// die() does not look at `death`, so every call here pays; Damage() sets the flag first to reach
// this only once.
void Movenav::Death() { die(true); }

// Stops movement and both looping parameters before firing the death trigger, then schedules
// removal and disables the component. `earned` only decides whether the mission controller is
// told.
void Movenav::die(bool earned) {
    attack = false;
    walk = false;
    Animator* animator = _animator.get();
    if (animator) animator->apply_root_motion = true;
    if (NavAgent* agent = _navMeshAgent.get()) agent->stopped = true;
    set_param(attack_param_, false);
    set_param(follow_param_, false);
    if (animator) {
        animator->set_trigger("Death");
        animator->reset_trigger("Hit");
    }
    game().scenes().remove(entity(), 2.0f);
    // The body takes no further hits through these.
    if (auto* marker = entity().get_component<SurfaceType>()) marker->set_enabled(false);
    if (auto* mesh = entity().get_component<MeshCollider>()) mesh->set_enabled(false);
    set_enabled(false);
    if (!earned) return;
    if (LoopMissionController* missions = LoopMissionController::Instance.get()) {
        missions->TextDISPLAY(cashamount);
        missions->OnSurvivalComplete();
    }
}

void Movenav::Die() {
    // Unlike die(), this neither pays nor removes the entity, and leaves `life` and `death` alone.
    // Since die() disables the component, a call after it does nothing.
    if (!enabled() || !entity().active_in_scene()) return;
    if (AudioSource* source = audio()) {
        // The pitch follows the time scale: at half speed the sound plays at pitch 0.5.
        source->pitch = game().clock().time_scale();
        if (!death_sound.empty()) source->play_once(death_sound);
    }
    if (NavAgent* agent = _navMeshAgent.get()) agent->set_enabled(false);
    set_param(follow_param_, false);
    set_param(attack_param_, false);
    if (Animator* animator = _animator.get()) animator->set_trigger("Death");
    if (auto* capsule = entity().get_component<CapsuleCollider>()) capsule->set_enabled(false);
}

void Movenav::EndAttack() {
    if (!Player) return;
    // Measured again at this moment, so a player who has got out of reach since the attack began
    // is spared, and the agent is let go instead.
    const float distance = player_distance();
    if (AudioSource* source = audio()) source->play();
    if (distance < attack_distance) {
        if (UIManager* ui = UIManager::instance.get()) ui->PlayedValMinus();
    } else if (NavAgent* agent = _navMeshAgent.get()) {
        agent->stopped = false;
    }
}

void Movenav::trigger_enter(Collider& other) {
    if (other.entity().tag() != "Path" || pathtoFollow.empty()) return;
    const auto count = static_cast<std::int64_t>(pathtoFollow.size());
    // `current` can be set from the scene, so it is checked before it is used as an index.
    if (current < 0 || current >= count) {
        game().log().warning("Movenav on " + entity().name() + ": path point " + std::to_string(current) +
                             " is not among its " + std::to_string(count) + " points; the points stay as they are");
        return;
    }
    if (Entity* point = pathtoFollow[static_cast<std::size_t>(current)].get()) point->set_active(false);
    // Wraps after the last point: with three points, 2 goes to 0. With a single point the index
    // stays 0, and the point switched off above is switched on again.
    current = current + 1 == count ? 0 : current + 1;
    if (Entity* point = pathtoFollow[static_cast<std::size_t>(current)].get()) point->set_active(true);
}

void Movenav::Step1() {
    if (AudioSource* s = step1.get()) s->play();
}
void Movenav::Step2() {
    if (AudioSource* s = step2.get()) s->play();
}
void Movenav::TrexRoarplay() {
    if (AudioSource* s = TrexRoar.get()) s->play();
}
void Movenav::TrexRoarStop() {
    if (AudioSource* s = TrexRoar.get()) s->stop();
}

void Movenav::describe(Describe<Movenav>& d) {
    d.field<&Movenav::health>("health");
    d.field<&Movenav::death_sound>("death_sound");
    d.field<&Movenav::life>("life");
    d.field<&Movenav::state>("state");
    d.field<&Movenav::step1>("step1");
    d.field<&Movenav::step2>("step2");
    d.field<&Movenav::TrexRoar>("TrexRoar");
    d.field<&Movenav::cashamount>("cashamount");
    // Read by scripts; the code sets them.
    d.field<&Movenav::death>("death");
    d.field<&Movenav::attack>("attack");
    d.field<&Movenav::walk>("walk");
    d.field<&Movenav::current>("current");
    d.field<&Movenav::Player>("Player");
    d.field<&Movenav::pathtoFollow>("pathtoFollow");
    d.handler<&Movenav::Death>("Death");
    d.handler<&Movenav::EndAttack>("EndAttack");
    d.handler<&Movenav::Step1>("Step1");
    d.handler<&Movenav::Step2>("Step2");
    d.handler<&Movenav::TrexRoarplay>("TrexRoarplay");
    d.handler<&Movenav::TrexRoarStop>("TrexRoarStop");
}

}  // namespace rb
