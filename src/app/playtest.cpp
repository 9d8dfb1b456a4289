#include "app/playtest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "app/input_steps.h"
#include "app/replay.h"
#include "app/sim_runner.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/ui/button.h"
#include "game/creatures/Movenav.h"
#include "game/play/CollissionController.h"
#include "game/play/LookAtTargetController.h"
#include "kits/adnet/ad_network.h"
#include "kits/adnet/ad_presenter.h"
#include "kits/shooter/foot_walker.h"
#include "kits/shooter/fp_camera.h"
#include "kits/shooter/fp_player.h"
#include "kits/vehicle/fork_lift.h"
#include "kits/vehicle/vehicle.h"

namespace rb {

namespace {

// What a run sets out to do.
enum class Aim { win, loss };

// How a kind's level is won by a player.
enum class Task {
    follow_pointer,  // drive to the pointer's target, goal after goal, until the level is complete
    endless,         // drive on ahead of the creatures for a while, then leave with the cash earned
    park,            // drive to the pointer's target and stop in it, goal after goal
    lift,            // run the forks under the load, raise it, carry it to the pointer's target
    load,            // park in the pointer's target; once loaded there, drive out and back away to the next
    shoot,           // on foot: aim at the nearest creature's head and fire until the level is complete
    walk,            // on foot: walk to the pointer's target, goal after goal
};

// How a kind's level is lost by a player.
enum class Loss {
    into_creatures,  // drive (or walk, unarmed) into the nearest creature and decline the save-me offer
    idle,            // let go of everything until the countdown runs out
    into_water,      // drive into the nearest water
    off_course,      // full throttle on full lock, off the track
    set_down,        // lift the load as for a win, then lower it to the ground there
};

struct Kind {
    std::string_view name;
    // Stored values a player who has bought the kind's level type has (with cash earned
    // before); empty for the kinds open from the first start.
    std::vector<std::pair<std::string_view, int>> saved;
    // The buttons a player presses from the main menu, in order.
    std::vector<std::string_view> route;
    int scene = 2;  // the build index the level plays in
    Task task = Task::follow_pointer;
    Loss loss = Loss::into_creatures;
};

// A save with cash enough to buy every level type; the bot buys what a kind needs, in order.
const std::vector<std::pair<std::string_view, int>> saved_cash = {{"Key_CashtOTAL", 200000}};

// The buttons that buy the bought level types 3 … `type`, then open that type's level 1.
std::vector<std::string_view> bought_level(int type) {
    static const std::string_view locks[] = {"LevelSelect/Types/Type3/Lock",  "LevelSelect/Types/Type4/Lock",
                                             "LevelSelect/Types/Type5/Lock",  "LevelSelect/Types/Type6/Lock",
                                             "LevelSelect/Types/Type7/Lock",  "LevelSelect/Types/Type8/Lock",
                                             "LevelSelect/Types/Type9/Lock",  "LevelSelect/Types/Type10/Lock",
                                             "LevelSelect/Types/Type11/Lock", "LevelSelect/Types/Type12/Lock"};
    static const std::string_view types[] = {"LevelSelect/Types/Type3",  "LevelSelect/Types/Type4",  "LevelSelect/Types/Type5",
                                             "LevelSelect/Types/Type6",  "LevelSelect/Types/Type7",  "LevelSelect/Types/Type8",
                                             "LevelSelect/Types/Type9",  "LevelSelect/Types/Type10", "LevelSelect/Types/Type11",
                                             "LevelSelect/Types/Type12"};
    std::vector<std::string_view> route = {"Main/Missions"};
    for (int t = 3; t <= type; ++t) route.push_back(locks[t - 3]);
    route.push_back(types[type - 3]);
    route.push_back("LevelSelect/Levels/Level1");
    return route;
}

// The buttons that buy the first bought type, open its panel of scenes, and press one.
std::vector<std::string_view> scene_level(std::string_view button) {
    return {"Main/Missions", "LevelSelect/Types/Type3/Lock", "LevelSelect/Types/Type3", button};
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = {
        {"endless", {}, {"Main/Missions", "LevelSelect/Types/Endless"}, 2, Task::endless},
        {"timed-loop", {}, {"Main/Missions", "LevelSelect/Types/Type1", "LevelSelect/Levels/Level1"}, 2, Task::follow_pointer},
        {"survival",
         {},
         {"Main/Missions", "LevelSelect/Types/Challenge1"},
         2,
         Task::follow_pointer,
         Loss::into_creatures},
        {"parking", saved_cash, bought_level(4), 2, Task::park, Loss::idle},
        {"bus-stop", saved_cash, bought_level(5), 2, Task::park, Loss::idle},
        {"crate", saved_cash, bought_level(6), 2, Task::lift, Loss::set_down},
        {"aircraft", saved_cash, bought_level(7), 2, Task::park, Loss::off_course},
        {"cargo", saved_cash, bought_level(8), 2, Task::load, Loss::idle},
        {"lake", saved_cash, bought_level(9), 2, Task::follow_pointer, Loss::into_water},
        {"checkpoints", saved_cash, bought_level(10), 2, Task::follow_pointer, Loss::idle},
        {"zombie-yard", saved_cash, scene_level("LevelSelect/Animals/Zombies"), 5, Task::shoot},
        {"creature-path", saved_cash, scene_level("LevelSelect/Animals/Dino"), 6, Task::shoot},
        {"animals", saved_cash, scene_level("LevelSelect/Animals/Pen"), 7, Task::walk, Loss::idle},
        {"bombing", saved_cash, scene_level("LevelSelect/Animals/Bombing"), 8, Task::walk, Loss::idle},
        {"shooting", saved_cash, scene_level("LevelSelect/Animals/Shooting"), 9, Task::shoot},
    };
    return table;
}

constexpr float step_seconds = 0.05f;      // [s] how often the pilot looks and acts: 3 frames at 60 Hz
constexpr float frame_seconds = 1.0f / 60.0f;  // [s] one frame of the runs
constexpr double play_limit = 600.0;       // [s of real time] a level that takes longer has failed
constexpr double press_patience = 2.0;     // [s] how long a player waits for a button to appear
constexpr double scene_patience = 12.0;    // [s] for the loading scene to bring the next one
constexpr double endless_drive = 60.0;     // [s] an endless run ahead of the creatures before leaving
constexpr float arrived = 1.0f;            // [m] this near a goal to stop on, the vehicle stands
constexpr float stop_deceleration = 2.0f;  // [m/s²] the braking a driver plans with toward a stop
constexpr float under_load = 0.3f;         // [m] the forks' middle this near the load's, they are under it
constexpr float carry_height = 0.8f;       // [m] the forks raised this high carry the load clear of the ground
constexpr float aimed = 0.4f;              // [degrees] off the head, a shooter pulls the trigger

// The first active entity of that name anywhere in the open scene, in hierarchy order.
Entity* find_active(const std::vector<std::unique_ptr<Entity>>& level, std::string_view name) {
    for (const auto& e : level) {
        if (!e->active_in_scene()) continue;
        if (e->name() == name) return e.get();
        if (Entity* found = find_active(e->children(), name)) return found;
    }
    return nullptr;
}

// The vehicle that answers the controls now.
Vehicle* driven_vehicle(const std::vector<std::unique_ptr<Entity>>& level) {
    for (const auto& e : level) {
        if (!e->active_in_scene()) continue;
        if (auto* v = e->get_component<Vehicle>(); v && v->enabled() && v->takes_input()) return v;
        if (Vehicle* found = driven_vehicle(e->children())) return found;
    }
    return nullptr;
}

// The player on foot: the active entity tagged "Player" that walks with a first-person player or
// a walker; null in a vehicle level.
Entity* foot_player(const std::vector<std::unique_ptr<Entity>>& level) {
    for (const auto& e : level) {
        if (!e->active_in_scene()) continue;
        if (e->tag() == "Player" && (e->get_component<FPPlayer>() || e->get_component<FootWalker>())) return e.get();
        if (Entity* found = foot_player(e->children())) return found;
    }
    return nullptr;
}

// The save-me offer is up: a "Panel" shown under the scene's "SaveMe".
bool save_me_shown(const std::vector<std::unique_ptr<Entity>>& level) {
    Entity* save_me = find_active(level, "SaveMe");
    return save_me && find_active(save_me->children(), "Panel");
}

std::string path_of(const Entity& e) { return e.parent() ? path_of(*e.parent()) + "/" + e.name() : e.name(); }

std::string script_word(std::string_view word) {
    if (word.find(' ') == std::string_view::npos && !word.empty()) return std::string(word);
    return "\"" + std::string(word) + "\"";
}

// Plays one kind toward one aim, with what a player sees: which buttons are up, where the
// vehicle, the pointer's target and the outcome panels are.
class PlaytestPilot : public Pilot {
public:
    PlaytestPilot(const Kind& kind, Aim aim) : kind_(kind), aim_(aim) {}

    bool next(Game& game, std::vector<std::string>& lines) override {
        const double now = game.clock().unscaled_time();
        if (phase_ == Phase::play) played_ = now - play_since_;
        if (now > play_limit) return give_up("no outcome in time");
        // A full-screen ad covers the game, which stands still under it: the player closes it.
        if (adnet::game_covered(adnet::AdNetwork::of(game))) {
            input(lines, "ads close");
            lines.push_back("frames 1");
            return true;
        }
        switch (phase_) {
            case Phase::boot: return boot(game, lines);
            case Phase::route: return route(game, lines, now);
            case Phase::enter: return enter(game, lines, now);
            case Phase::play: return play(game, lines, now);
            case Phase::leave: return leave(game, lines, now);
        }
        return false;
    }

    bool reached() const { return reached_; }
    const std::string& verdict() const { return verdict_; }
    int inputs() const { return inputs_; }
    double played() const { return played_; }

private:
    enum class Phase { boot, route, enter, play, leave };

    bool give_up(std::string why) {
        verdict_ = std::move(why);
        return false;
    }

    void input(std::vector<std::string>& lines, std::string line) {
        lines.push_back(std::move(line));
        ++inputs_;
    }

    // Holds an axis at a value, told only when it changes (as a device is).
    void axis(std::vector<std::string>& lines, const char* name, float value, float& held) {
        value = std::round(value * 20.0f) / 20.0f;
        if (value == held) return;
        held = value;
        input(lines, std::string("axis ") + name + " " + InputSteps::number_text(value));
    }

    void release(std::vector<std::string>& lines) {
        axis(lines, "Horizontal", 0.0f, steer_);
        axis(lines, "Vertical", 0.0f, throttle_);
        axis(lines, "Lift", 0.0f, lift_);
    }

    // A button a player can press: shown, and taking presses.
    static bool pressable(Game& game, std::string_view path) {
        Entity* e = game.scenes().find(path);
        if (!e || !e->active_in_scene()) return false;
        auto* button = e->get_component<Button>();
        return button && button->enabled() && button->interactable;
    }

    // Presses the button once it is up; false when it never comes.
    bool press(Game& game, std::vector<std::string>& lines, std::string_view path, double now) {
        if (!pressable(game, path)) {
            if (waiting_since_ < 0) waiting_since_ = now;
            if (now - waiting_since_ > press_patience) return give_up("cannot press " + std::string(path));
            lines.push_back("frames 1");
            return true;
        }
        waiting_since_ = -1;
        input(lines, "click " + script_word(path));
        lines.push_back("frames 1");
        ++pressed_;
        return true;
    }

    // The first start: the loading scene brings the main menu, whose consent card is accepted.
    bool boot(Game& game, std::vector<std::string>& lines) {
        if (game.scenes().index() != 1) {
            lines.push_back("frames 6");
            return true;
        }
        if (pressable(game, "Consent/Accept")) input(lines, "click Consent/Accept");
        lines.push_back("frames 1");
        phase_ = Phase::route;
        return true;
    }

    bool route(Game& game, std::vector<std::string>& lines, double now) {
        if (pressed_ == kind_.route.size()) {
            phase_ = Phase::enter;
            waiting_since_ = now;
            lines.push_back("frames 1");
            return true;
        }
        return press(game, lines, kind_.route[pressed_], now);
    }

    bool enter(Game& game, std::vector<std::string>& lines, double now) {
        if (game.scenes().index() == kind_.scene) {
            phase_ = Phase::play;
            play_since_ = now;
            lines.push_back("frames 2");
            return true;
        }
        if (now - waiting_since_ > scene_patience) return give_up("scene " + std::to_string(kind_.scene) + " never opened");
        lines.push_back("frames 6");
        return true;
    }

    bool play(Game& game, std::vector<std::string>& lines, double now) {
        const auto& level = game.scenes().roots();
        if (Entity* won = find_active(level, "LevelComplete")) {
            // An endless run has no finish to reach: a completion is a fault of the level.
            if (kind_.task == Task::endless) return give_up("the endless run was completed, as by a finish line");
            return finish(lines, *won, aim_ == Aim::win, "won");
        }
        if (Entity* lost = find_active(level, "LevelFailed")) return finish(lines, *lost, aim_ == Aim::loss, "lost");
        if (aim_ == Aim::win && save_me_shown(level))
            return give_up("caught by the creatures (the save-me offer opened)");
        if (Entity* walker = foot_player(level)) return on_foot(level, *walker, lines);
        if (aim_ == Aim::loss) {
            // A player who loses the kind's way (sets the load down, drives into the creatures
            // or the water, off the track, or lets go of everything) and declines the save-me
            // offer.
            if (kind_.loss == Loss::set_down) return lift_load(level, lines);
            Entity* aim = kind_.loss == Loss::into_creatures ? nearest_tagged(level, "Enemy")
                          : kind_.loss == Loss::into_water   ? nearest_tagged(level, "Water")
                                                             : nullptr;
            if (kind_.loss == Loss::off_course) {
                axis(lines, "Horizontal", 1.0f, steer_);
                axis(lines, "Vertical", 1.0f, throttle_);
                lines.push_back("frames 6");
                return true;
            }
            if (!aim || save_me_shown(level)) {
                release(lines);
                lines.push_back("frames 6");
                return true;
            }
            drive(level, aim, false, lines);
            return true;
        }
        if (kind_.task == Task::endless && now - play_since_ > endless_drive) return leave_by_pause(game, lines, now);
        if (kind_.task == Task::lift) return lift_load(level, lines);
        if (kind_.task == Task::load && loaded_and_held(game)) {
            // Held in the hold with the driving controls gone: the player presses the way out.
            release(lines);
            input(lines, "click " + script_word(drive_out));
            lines.push_back("frames 3");
            return true;
        }
        Entity* goal = LookAtTargetController::Target.get();
        drive(level, goal && goal->active_in_scene() ? goal : nullptr, kind_.task == Task::park || kind_.task == Task::load, lines);
        return true;
    }

    // The fork lift's task, as its driver sees it: while the pointer shows the load, creep up until
    // the forks are under it and raise them; with the load up, drive to where the pointer shows
    // (to win), or lower it to the ground where it is (to lose).
    bool lift_load(const std::vector<std::unique_ptr<Entity>>& level, std::vector<std::string>& lines) {
        Vehicle* vehicle = driven_vehicle(level);
        ForkLift* lift = vehicle ? vehicle->entity().get_component<ForkLift>() : nullptr;
        Entity* forks = lift ? lift->forks.get() : nullptr;
        Entity* goal = LookAtTargetController::Target.get();
        if (!forks || !goal || !goal->active_in_scene()) {
            release(lines);
            lines.push_back("frames 6");
            return true;
        }
        const bool on_load = goal->get_component<CollissionController>() != nullptr;
        if (on_load && !raising_) {
            glm::vec3 gap = goal->transform().position() - forks->transform().position();
            gap.y = 0.0f;
            if (glm::length(gap) > under_load) {
                drive(level, goal, true, lines, forks, under_load);
                return true;
            }
            raising_ = true;
        }
        if (raising_ && lift->height() < carry_height) {
            // Standing still under the load while the forks go up.
            axis(lines, "Horizontal", 0.0f, steer_);
            axis(lines, "Vertical", vehicle->forward_speed() > 0.2f ? -1.0f : 0.0f, throttle_);
            axis(lines, "Lift", 1.0f, lift_);
            lines.push_back("frames 3");
            return true;
        }
        if (raising_) {
            raising_ = false;
            carrying_ = true;
        }
        if (carrying_ && aim_ == Aim::loss) {
            axis(lines, "Horizontal", 0.0f, steer_);
            axis(lines, "Vertical", vehicle->forward_speed() > 0.2f ? -1.0f : 0.0f, throttle_);
            axis(lines, "Lift", -1.0f, lift_);
            lines.push_back("frames 6");
            return true;
        }
        axis(lines, "Lift", 0.0f, lift_);
        drive(level, goal, false, lines);
        return true;
    }

    static constexpr std::string_view drive_out = "Missions/Group8/DriveOut";

    // Where to steer for a goal entered from behind along its forward (a hold, up its ramp):
    // a point on that line in front of the goal, nearer the goal the nearer the vehicle is to
    // the line's end; other tasks steer for the goal itself.
    glm::vec3 lined_up(const Entity& goal, const glm::vec3& from) const {
        const glm::vec3 at = goal.transform().position();
        if (kind_.task != Task::load) return at;
        glm::vec3 ahead = goal.transform().forward();
        ahead.y = 0.0f;
        if (glm::dot(ahead, ahead) < 1e-6f) return at;
        ahead = glm::normalize(ahead);
        const float behind = std::max(glm::dot(at - from, ahead), 0.0f);
        return at - ahead * std::min(0.6f * behind, 14.0f);
    }

    // The vehicle is loaded: its driving controls are hidden while the way out can be pressed.
    static bool loaded_and_held(Game& game) {
        const Entity* controls = game.scenes().find("HUD/Main/DrivingControls");
        return controls && !controls->active_in_scene() && pressable(game, drive_out);
    }

    // On foot, with what the screen shows: turn the view onto the goal (a creature's head, a
    // flag) with the mouse and walk or fire. A loss walks unarmed into the creatures, or stands
    // idle where there are none, and lets the save-me offer run out.
    bool on_foot(const std::vector<std::unique_ptr<Entity>>& level, Entity& player, std::vector<std::string>& lines) {
        const bool shooting = kind_.task == Task::shoot;
        Entity* creature = (shooting || kind_.loss == Loss::into_creatures) ? nearest_creature(level, player) : nullptr;
        Entity* goal = nullptr;
        if (aim_ == Aim::loss) goal = kind_.loss == Loss::into_creatures && !save_me_shown(level) ? creature : nullptr;
        else if (shooting) goal = creature;
        else if (Entity* target = LookAtTargetController::Target.get(); target && target->active_in_scene()) goal = target;
        if (!goal) {
            release(lines);
            look(lines, 0.0f, 0.0f);
            trigger(lines, false);
            lines.push_back("frames 3");
            return true;
        }
        // The creature's head when it shows one; the goal's foot otherwise.
        glm::vec3 at = goal->transform().position();
        if (shooting && aim_ == Aim::win)
            for (const auto& part : goal->children())
                if (part->name() == "Head") at = part->transform().position();
        const auto* fp = player.get_component<FPPlayer>();
        const FPCamera* camera = fp ? fp->camera() : nullptr;
        const Transform& eye = camera ? camera->transform() : player.transform();
        glm::vec3 to = at - eye.position();
        glm::vec3 flat(to.x, 0.0f, to.z);
        glm::vec3 forward = player.transform().forward();
        forward.y = 0.0f;
        const glm::vec3 right(forward.z, 0.0f, -forward.x);
        const float yaw = glm::degrees(std::atan2(glm::dot(flat, right), glm::dot(flat, forward)));
        const float distance = glm::length(flat);
        // A look of v on "Mouse X" turns the first-person view by v × look_speed degrees a frame and
        // the walker by v × turn_speed × dt: both are set to close the gap over the next frames.
        constexpr int frames = 3;
        float turn = 0.0f;
        float up = 0.0f;
        float pitch_off = 0.0f;  // [degrees] the sights below the head (negative: above)
        if (fp) {
            turn = yaw / (frames * fp->look_speed);
            if (camera && shooting && aim_ == Aim::win) {
                // The camera's pitch is positive looking down.
                pitch_off = glm::degrees(std::atan2(to.y, std::max(distance, 0.01f))) + camera->pitch();
                up = pitch_off / (frames * fp->look_speed);
            }
        } else if (const auto* walker = player.get_component<FootWalker>()) {
            turn = std::clamp(yaw / (frames * walker->turn_speed * frame_seconds), -1.0f, 1.0f);
        }
        look(lines, turn, up);
        if (shooting && aim_ == Aim::win) {
            // A shooter stands and fires once the sights are on the head.
            release(lines);
            trigger(lines, std::fabs(yaw) < aimed && std::fabs(pitch_off) < aimed);
        } else {
            trigger(lines, false);
            axis(lines, "Vertical", std::fabs(yaw) < 30.0f ? 1.0f : 0.3f, throttle_);
        }
        lines.push_back("frames " + std::to_string(frames));
        return true;
    }

    // The living creature (tagged "Enemy", its chase not over) nearest the player; null when none.
    static Entity* nearest_creature(const std::vector<std::unique_ptr<Entity>>& level, const Entity& player) {
        const glm::vec3 from = player.transform().position();
        Entity* nearest = nullptr;
        float best = 0.0f;
        walk_tagged(level, "Enemy", [&](Entity& e) {
            const auto* chase = e.get_component<Movenav>();
            if (!chase || !chase->enabled()) return;
            const float d = glm::length(e.transform().position() - from);
            if (!nearest || d < best) {
                nearest = &e;
                best = d;
            }
        });
        return nearest;
    }

    // Moves the mouse: a look held until changed, finer than the driving axes.
    void look(std::vector<std::string>& lines, float x, float y) {
        for (auto [name, value, held] : {std::tuple{"Mouse X", x, &look_x_}, std::tuple{"Mouse Y", y, &look_y_}}) {
            value = std::round(value * 100.0f) / 100.0f + 0.0f;  // no "-0"
            if (value == *held) continue;
            *held = value;
            input(lines, "axis " + script_word(name) + " " + InputSteps::number_text(value));
        }
    }

    void trigger(std::vector<std::string>& lines, bool down) {
        if (down == firing_) return;
        firing_ = down;
        input(lines, down ? "key fire down" : "key fire up");
    }

    // The active entity with the tag nearest the player's vehicle; null when there is none.
    static Entity* nearest_tagged(const std::vector<std::unique_ptr<Entity>>& level, std::string_view tag) {
        Vehicle* vehicle = driven_vehicle(level);
        if (!vehicle) return nullptr;
        const glm::vec3 from = vehicle->entity().transform().position();
        Entity* nearest = nullptr;
        float best = 0.0f;
        walk_tagged(level, tag, [&](Entity& e) {
            const float d = glm::length(e.transform().position() - from);
            if (!nearest || d < best) {
                nearest = &e;
                best = d;
            }
        });
        return nearest;
    }

    template <class Visit>
    static void walk_tagged(const std::vector<std::unique_ptr<Entity>>& level, std::string_view tag, Visit&& visit) {
        for (const auto& e : level) {
            if (!e->active_in_scene()) continue;
            if (e->tag() == tag) visit(*e);
            else walk_tagged(e->children(), tag, visit);
        }
    }

    // The endless run has no finish: the player leaves through the pause panel, the cash kept.
    bool leave_by_pause(Game& game, std::vector<std::string>& lines, double now) {
        release(lines);
        if (!pausing_) {
            pausing_ = true;
            pressed_ = 0;
        }
        static constexpr std::string_view pause_route[] = {"HUD/Main/Pause", "HUD/PausePanel/Menu"};
        if (pressed_ == std::size(pause_route)) {
            reached_ = true;
            outcome_ = "left with the cash earned";
            leave_since_ = now;
            phase_ = Phase::leave;
            lines.push_back("frames 1");
            return true;
        }
        return press(game, lines, pause_route[pressed_], now);
    }

    bool finish(std::vector<std::string>& lines, Entity& panel, bool wanted, const char* what) {
        release(lines);
        look(lines, 0.0f, 0.0f);
        trigger(lines, false);
        reached_ = wanted;
        outcome_ = what;
        if (!wanted) return give_up(std::string(what) + " instead");
        leave_path_ = path_of(panel) + "/Menu";
        leave_since_ = -1;
        phase_ = Phase::leave;
        lines.push_back("frames 1");
        return true;
    }

    // Leaves to the main menu through the panel's Menu button, and waits for the menu.
    bool leave(Game& game, std::vector<std::string>& lines, double now) {
        if (!leave_path_.empty()) {
            const std::string path = std::exchange(leave_path_, {});
            pressed_ = 0;
            waiting_since_ = -1;
            leave_since_ = now;
            if (!pressable(game, path)) return give_up("the outcome panel has no Menu button to press: " + path);
            input(lines, "click " + script_word(path));
            lines.push_back("frames 1");
            return true;
        }
        if (game.scenes().index() == 1) {
            verdict_ = outcome_;
            return false;
        }
        if (now - leave_since_ > scene_patience) return give_up(outcome_ + ", but the main menu never came back");
        lines.push_back("frames 6");
        return true;
    }

    // A closed loop on what the screen shows: steer toward the goal (no goal: straight on),
    // hold a speed that suits the distance and the turn, with `stop` brake to a standstill with
    // `from` (the vehicle, or a part of it such as the forks) within `arrive` of the goal, back
    // out when stuck.
    void drive(const std::vector<std::unique_ptr<Entity>>& level, Entity* goal, bool stop, std::vector<std::string>& lines,
               const Entity* from = nullptr, float arrive = arrived) {
        Vehicle* vehicle = driven_vehicle(level);
        float steer = 0.0f;
        float throttle = 0.0f;
        if (vehicle) {
            const Transform& body = vehicle->entity().transform();
            glm::vec3 forward = body.forward();
            forward.y = 0.0f;
            const glm::vec3 right(forward.z, 0.0f, -forward.x);
            const float speed = vehicle->forward_speed();
            float angle = 0.0f;
            float distance = 40.0f;
            if (goal) {
                glm::vec3 to = lined_up(*goal, body.position()) - body.position();
                to.y = 0.0f;
                angle = std::atan2(glm::dot(to, right), glm::dot(to, forward));
                if (from) {
                    to = goal->transform().position() - from->transform().position();
                    to.y = 0.0f;
                }
                distance = glm::length(to);
            }
            // A goal well behind, as the next hold is from inside the last one: back straight out
            // until it is ahead enough to turn to.
            if (kind_.task == Task::load && goal)
                reversing_ = std::fabs(angle) > (reversing_ ? 0.9f : 1.2f);
            if (reversing_) {
                steer = 0.0f;
                throttle = -1.0f;
            } else if (backing_ > 0.0f) {
                backing_ -= step_seconds;
                steer = angle > 0.0f ? -1.0f : 1.0f;
                throttle = -1.0f;
            } else {
                steer = std::clamp(angle / glm::radians(std::max(vehicle->max_steer, 1.0f)), -1.0f, 1.0f);
                const float turn = std::min(std::fabs(angle), 1.5f) / 1.5f;
                // Toward a goal to stop on, no faster than a gentle braking curve leaves room for.
                const float room = std::sqrt(2.0f * stop_deceleration * std::max(distance - arrive, 0.0f));
                const float wanted = stop && distance < arrive ? 0.0f
                                     : stop ? std::clamp(room, 1.5f, 12.0f) * (1.0f - 0.6f * turn)
                                            : std::clamp(distance * 0.6f, 4.0f, 18.0f) * (1.0f - 0.6f * turn);
                // Braking is a negative throttle only while rolling forward: standing, it reverses.
                if (wanted == 0.0f) throttle = speed > 0.2f ? -1.0f : 0.0f;
                else throttle = speed < wanted ? 1.0f : speed > wanted + (stop ? 0.5f : 2.0f) ? -0.5f : 0.0f;
                if (wanted == 0.0f) steer = 0.0f;
                // Still rolling backward (out of a reverse), the wheels turn the nose the other way.
                if (speed < -0.5f) steer = -steer;
                stuck_ = speed < 0.5f && throttle > 0.0f ? stuck_ + step_seconds : 0.0f;
                if (stuck_ > 1.5f) {
                    stuck_ = 0.0f;
                    backing_ = 1.2f;
                }
            }
        }
        axis(lines, "Horizontal", steer, steer_);
        axis(lines, "Vertical", throttle, throttle_);
        lines.push_back("frames 3");
    }

    const Kind& kind_;
    Aim aim_;
    Phase phase_ = Phase::boot;
    std::size_t pressed_ = 0;
    double waiting_since_ = -1;
    double play_since_ = 0;
    double leave_since_ = -1;
    bool pausing_ = false;
    std::string leave_path_;
    float steer_ = 0.0f;
    float throttle_ = 0.0f;
    float lift_ = 0.0f;
    bool reversing_ = false;  // backing away from a goal behind
    bool raising_ = false;   // the forks go up under the load
    bool carrying_ = false;  // the load is up
    float look_x_ = 0.0f;
    float look_y_ = 0.0f;
    bool firing_ = false;
    float stuck_ = 0.0f;
    float backing_ = 0.0f;
    bool reached_ = false;
    std::string outcome_;
    std::string verdict_;
    int inputs_ = 0;
    double played_ = 0.0;  // [s] in the level, until its outcome
};

struct RunResult {
    bool passed = false;
    std::string line;
};

RunResult play_one(const PlaytestOptions& options, const Kind& kind, Aim aim, const std::filesystem::path& dir) {
    const std::string run_name = std::string(kind.name) + (aim == Aim::win ? "-win" : "-loss");
    const std::string recording = (dir / (run_name + ".rbrec")).string();
    std::string script;
    for (const auto& [key, value] : kind.saved) script += "pref set " + std::string(key) + " " + std::to_string(value) + "\n";
    // Shown ads wait as cards until closed, as in the window.
    script += "ads cards on\nopen 0\n";

    PlaytestPilot pilot(kind, aim);
    SimOptions sim;
    sim.script_file = run_name;
    sim.script_text = script;
    sim.scenes_dir = options.scenes_dir;
    sim.settings_file = options.settings_file;
    sim.record_file = recording;
    sim.pilot = &pilot;
    std::ofstream transcript(dir / (run_name + ".log"));
    std::ostringstream errors;
    const int ran = run_sim(sim, transcript, errors);

    RunResult result;
    result.line = "playtest: " + run_name + ": ";
    if (ran != 0) {
        result.line += "the run could not be carried out (" + (errors.str().empty() ? "a step failed" : errors.str()) + ")";
        return result;
    }
    std::ostringstream replay_out;
    const int replayed = run_replay({recording, options.scenes_dir, options.settings_file}, replay_out, errors);
    std::string replay_line = replay_out.str();
    if (!replay_line.empty() && replay_line.back() == '\n') replay_line.pop_back();
    std::ostringstream line;
    line.precision(1);
    line << std::fixed << (pilot.reached() ? "" : "FAILED: ") << pilot.verdict() << " after " << pilot.played()
         << " s in the level, " << pilot.inputs() << " inputs, " << recording << ", " << replay_line;
    result.line += line.str();
    result.passed = pilot.reached() && replayed == 0;
    return result;
}

}  // namespace

std::string playtest_kind_names() {
    std::string names;
    for (const Kind& kind : kinds()) names += (names.empty() ? "" : ", ") + std::string(kind.name);
    return names;
}

int run_playtest(const PlaytestOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<const Kind*> chosen;
    for (const Kind& kind : kinds())
        if (options.kind.empty() || kind.name == options.kind) chosen.push_back(&kind);
    if (chosen.empty()) {
        err << "playtest: no level kind named '" << options.kind << "' (kinds: " << playtest_kind_names() << ")\n";
        out << "0 passed, 0 failed\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::path dir = options.out_dir;
    if (dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "roadbound-playtest-XXXXXX").string();
        if (!ec && mkdtemp(pattern.data())) dir = pattern;
    } else {
        std::filesystem::create_directories(dir, ec);
    }
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) {
        err << "playtest: cannot make the folder for the recordings " << dir.string() << '\n';
        out << "0 passed, 0 failed\n";
        return 2;
    }
    int passed = 0;
    int failed = 0;
    for (const Kind* kind : chosen) {
        for (const Aim aim : {Aim::win, Aim::loss}) {
            const RunResult result = play_one(options, *kind, aim, dir);
            out << result.line << '\n' << std::flush;
            (result.passed ? passed : failed) += 1;
        }
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace rb
