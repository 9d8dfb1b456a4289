#include "app/flow_check.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/key_shortcut.h"
#include "game/creatures/Movenav.h"
#include "game/menus/Exit_Control.h"
#include "game/play/BusStop.h"
#include "game/play/CollissionController.h"
#include "game/play/GoalZone.h"
#include "game/play/LevelTask.h"
#include "game/play/LoopMissionController.h"
#include "game/play/ParkingBay.h"
#include "game/play/PauseManager.h"
#include "game/play/Spaner.h"
#include "game/play/Timer.h"
#include "game/play/UIManager.h"
#include "game/state/Loading.h"
#include "game/state/scene_index.h"
#include "game/world/CreatPath.h"

namespace rb {

namespace {

using nlohmann::json;

bool is(const ClickBinding& b, std::string_view type, std::string_view handler) {
    const Component* target = b.target.get();
    return target && target->type() && target->type()->name == type && b.handler && b.handler->name == handler;
}

// A press that leaves for the main menu: the pause panel's menu button, or a scene button whose
// argument is the menu's index.
bool leaves_for_menu(const ClickBinding& b) {
    if (is(b, "PauseManager", "MainMenu")) return true;
    const bool opens_argument = is(b, "MenuManager", "loadLevel") || is(b, "FreeModManager", "loadlevel") ||
                                is(b, "levelUnlockSystem", "LoadLevel") || is(b, "MenuManager", "LoadLoop") ||
                                is(b, "MenuManager", "LoadSurvival");
    return opens_argument && b.arg == scene_index::menu;
}

// The entity a press shows: a Panel's show or toggle, the pause button's panel.
Entity* shown_by(const ClickBinding& b) {
    if (is(b, "Panel", "show") || is(b, "Panel", "toggle")) return &b.target.get()->entity();
    if (is(b, "PauseManager", "Pausepanel")) return static_cast<const PauseManager*>(b.target.get())->pausemenu.get();
    return nullptr;
}

// One scene, built, with the place in its file of every entity.
class SceneFlow {
public:
    SceneFlow(const SceneLibrary& library, int index) : roots_(library.build_scene(index)) {
        const json* doc = library.scene_document(index, &file_);
        for (const auto& root : roots_) gather(*root);
        if (!doc) return;
        const auto it = doc->find("entities");
        if (it == doc->end() || !it->is_array()) return;
        for (std::size_t i = 0; i < roots_.size() && i < it->size(); ++i)
            place(*roots_[i], (*it)[i], "/entities/" + std::to_string(i), false);
    }

    const std::string& file() const { return file_; }
    const std::vector<Entity*>& entities() const { return all_; }

    template <class T>
    std::vector<T*> all_of() const {
        std::vector<T*> found;
        for (Entity* e : all_)
            for (const auto& c : e->components())
                if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }

    // Where a component's field (`field`, a pointer below its "fields") stands in the scene
    // file; for a component of a template copy, the copy's placement.
    std::string pointer_of(const Component& c, const std::string& field) const {
        const auto it = places_.find(&c.entity());
        if (it == places_.end()) return "/entities";
        if (it->second.in_copy) return it->second.pointer;
        const auto& comps = c.entity().components();
        const auto at = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == &c; });
        return it->second.pointer + "/components/" + std::to_string(at - comps.begin()) + "/fields/" + field;
    }

    // The buttons a player can reach when `also_shown` are shown besides what the scene shows
    // at the start: those on screen, and those on every panel such a button opens, and so on.
    std::vector<const Button*> reachable(const std::vector<const Entity*>& also_shown) const {
        std::set<const Entity*> shown(also_shown.begin(), also_shown.end());
        std::vector<const Button*> found;
        for (bool grew = true; grew;) {
            grew = false;
            found.clear();
            for (const Entity* e : all_) {
                const Button* button = e->get_component<Button>();
                if (!button || !visible(*e, shown)) continue;
                found.push_back(button);
                for (const ClickBinding& b : button->onClick)
                    if (const Entity* opened = shown_by(b); opened && shown.insert(opened).second) grew = true;
            }
        }
        return found;
    }

    static bool inside(const Entity& e, const Entity& ancestor) {
        for (const Entity* p = &e; p; p = p->parent())
            if (p == &ancestor) return true;
        return false;
    }

private:
    struct Place {
        std::string pointer;
        bool in_copy;  // part of a template copy: the pointer is that of its placement
    };

    static bool visible(const Entity& e, const std::set<const Entity*>& shown) {
        for (const Entity* p = &e; p; p = p->parent())
            if (!p->active_self() && !shown.count(p)) return false;
        return true;
    }

    void gather(Entity& e) {
        all_.push_back(&e);
        for (const auto& child : e.children()) gather(*child);
    }

    void place(const Entity& e, const json& node, const std::string& pointer, bool in_copy) {
        const bool copy = in_copy || (node.is_object() && node.contains("template"));
        places_[&e] = {pointer, copy};
        const json* children = node.is_object() && node.contains("children") ? &node["children"] : nullptr;
        for (std::size_t i = 0; i < e.children().size(); ++i) {
            const Entity& child = *e.children()[i];
            if (!copy && children && children->is_array() && i < children->size())
                place(child, (*children)[i], pointer + "/children/" + std::to_string(i), false);
            else
                place(child, json(), pointer, true);
        }
    }

    std::vector<std::unique_ptr<Entity>> roots_;
    std::string file_;
    std::vector<Entity*> all_;  // in hierarchy order
    std::unordered_map<const Entity*, Place> places_;
};

bool any_leaves(const std::vector<const Button*>& buttons, const Entity* within = nullptr) {
    return std::any_of(buttons.begin(), buttons.end(), [&](const Button* button) {
        if (within && !SceneFlow::inside(button->entity(), *within)) return false;
        return std::any_of(button->onClick.begin(), button->onClick.end(), leaves_for_menu);
    });
}

void check_end_panel(const SceneFlow& flow, const UIManager& hud, const Ref<Entity>& panel, const char* field,
                     const char* what, std::vector<SceneError>& out) {
    const std::string at = flow.pointer_of(hud, field);
    const Entity* shown = panel.get();
    if (!shown) {
        out.push_back({flow.file(), at, std::string("a level that can end needs its ") + what +
                                             " panel: set UIManager." + field + " to a panel with Replay and Menu buttons"});
        return;
    }
    if (!any_leaves(flow.reachable({shown}), shown))
        out.push_back({flow.file(), at, std::string("the ") + what +
                                             " panel offers no way back to the main menu: give it a button bound to "
                                             "PauseManager.MainMenu"});
}

// Whatever can report a mission: creatures (`Movenav`), creature paths (each places one), bus
// stops, parking bays, places to walk to and aircraft, counted where `counts` says; -1 when a
// spawner makes creatures without end.
template <class Counts>
std::int64_t mission_reporters(const SceneFlow& flow, Counts counts) {
    for (const Spaner* spawner : flow.all_of<Spaner>())
        if (std::any_of(spawner->Enemies.begin(), spawner->Enemies.end(), [](const TemplateRef& t) { return bool(t); })) return -1;
    std::int64_t n = 0;
    const auto add = [&](const auto& found) {
        for (const Component* c : found) n += counts(c->entity()) ? 1 : 0;
    };
    add(flow.all_of<Movenav>());
    add(flow.all_of<CreatPath>());
    add(flow.all_of<BusStop>());
    add(flow.all_of<ParkingBay>());
    add(flow.all_of<GoalZone>());
    for (const CollissionController* c : flow.all_of<CollissionController>()) n += c->isplane && counts(c->entity()) ? 1 : 0;
    return n;
}

// The first level 1 to 10 whose count (`count_of(level)`) is above `reporters`, reported at
// `field` of `owner`.
template <class CountOf>
void check_reach(const SceneFlow& flow, const Component& owner, const char* field, std::int64_t reporters, CountOf count_of,
                 std::vector<SceneError>& out) {
    if (reporters < 0) return;
    for (std::int32_t level = 1; level <= StringKeys::time; ++level) {
        const auto [entry, count] = count_of(level);
        if (entry < 0 || count <= reporters) continue;
        out.push_back({flow.file(), flow.pointer_of(owner, std::string(field) + "/" + std::to_string(entry)),
                       "level " + std::to_string(level) + " asks for " + std::to_string(count) +
                           " missions, but the scene can report only " + std::to_string(reporters) +
                           " (creatures it holds or a spawner makes, creature paths, bus stops, parking bays, "
                           "aircraft): that level can never be completed"});
        return;
    }
}

void check_missions(const SceneFlow& flow, std::vector<SceneError>& out) {
    const auto tasks = flow.all_of<LevelTask>();
    const auto in_a_task = [&](const Entity& e) {
        return std::any_of(tasks.begin(), tasks.end(), [&](const LevelTask* t) { return SceneFlow::inside(e, t->entity()); });
    };
    // A level kind with a task counts what its own content holds, and what no kind's content
    // holds (creatures of the whole scene). A task whose content holds a finish (a line, a final
    // point, a box to set a load in) is won there, and one whose countdown completes it is won
    // by lasting: their counts need no reaching.
    const auto has_finish = [&](const LevelTask& task) {
        return std::any_of(flow.entities().begin(), flow.entities().end(), [&](const Entity* e) {
            const std::string& tag = e->tag();
            return (tag == "FishLine" || tag == "FinalPoint" || tag == "FinalAir" || tag == "Box") &&
                   SceneFlow::inside(*e, task.entity());
        });
    };
    for (const LevelTask* task : tasks) {
        const auto& table = task->missions;
        if (table.empty() || !task->timeout_fails || has_finish(*task)) continue;
        const std::int64_t reporters =
            mission_reporters(flow, [&](const Entity& e) { return SceneFlow::inside(e, task->entity()) || !in_a_task(e); });
        check_reach(flow, *task, "missions", reporters, [&](std::int32_t level) {
            const std::size_t entry = std::min<std::size_t>(static_cast<std::size_t>(level - 1), table.size() - 1);
            return std::pair<std::int64_t, std::int64_t>(static_cast<std::int64_t>(entry), table[entry]);
        }, out);
    }
    // The counter's own table serves levels without a task (or a task without a list of its
    // own): everything in the scene can report to it. A scene with a countdown completes those
    // levels when it runs out.
    if (!flow.all_of<Timer>().empty()) return;
    const std::int64_t reporters = mission_reporters(flow, [](const Entity&) { return true; });
    for (const LoopMissionController* counter : flow.all_of<LoopMissionController>()) {
        const auto& table = counter->LevelMission;
        check_reach(flow, *counter, "LevelMission", reporters, [&](std::int32_t level) {
            const auto entry = static_cast<std::size_t>(level - 1);
            if (entry >= table.size()) return std::pair<std::int64_t, std::int64_t>(-1, 0);
            return std::pair<std::int64_t, std::int64_t>(static_cast<std::int64_t>(entry), table[entry]);
        }, out);
    }
}

void check_scene(const SceneLibrary& library, int index, std::vector<SceneError>& out) {
    const SceneFlow flow(library, index);
    // The loading scene moves on by itself.
    if (!flow.all_of<Loading>().empty()) return;

    const std::vector<const Button*> buttons = flow.reachable({});
    if (!any_leaves(buttons))
        out.push_back({flow.file(), "/entities",
                       "a player who enters this scene cannot get back to the main menu: no button they can reach (on "
                       "screen, or on a panel such a button opens) leads there; give it a pause button whose panel has a "
                       "menu button (the LevelPanels template)"});
    const auto shortcuts = flow.all_of<KeyShortcut>();
    const bool back_key = !flow.all_of<Exit_Control>().empty() ||
                          std::any_of(shortcuts.begin(), shortcuts.end(), [](const KeyShortcut* k) { return k->key == "back"; });
    if (!back_key)
        out.push_back({flow.file(), "/entities",
                       "the back key does nothing in this scene: add a KeyShortcut for \"back\" that presses its pause, "
                       "resume or menu button"});

    const bool can_be_hurt = !flow.all_of<Movenav>().empty() || mission_reporters(flow, [](const Entity&) { return false; }) < 0;
    for (const UIManager* hud : flow.all_of<UIManager>()) {
        check_end_panel(flow, *hud, hud->levelcompleteplane, "levelcompleteplane", "level-complete", out);
        check_end_panel(flow, *hud, hud->levelfaildplane, "levelfaildplane", "level-failed", out);
        if (!can_be_hurt) continue;
        const Entity* offer = hud->SaveMePanel.get();
        const auto has_video = [&](const Entity* e) {
            const Button* b = e->get_component<Button>();
            return b && SceneFlow::inside(*e, *offer) &&
                   std::any_of(b->onClick.begin(), b->onClick.end(),
                               [](const ClickBinding& c) { return is(c, "RewardedVideoHandler", "ShowRewarded"); });
        };
        if (!offer || std::none_of(flow.entities().begin(), flow.entities().end(), has_video))
            out.push_back({flow.file(), flow.pointer_of(*hud, "SaveMePanel"),
                           "the player can be hurt here, so the save-me offer needs a button bound to "
                           "RewardedVideoHandler.ShowRewarded"});
    }
    check_missions(flow, out);
}

}  // namespace

std::vector<SceneError> check_flow(const SceneLibrary& library) {
    std::vector<SceneError> out;
    for (int index = 0; index < library.build_size(); ++index) {
        // The main menu is where the ways back lead.
        if (index == scene_index::menu || !library.has_scene(index)) continue;
        check_scene(library, index, out);
    }
    return out;
}

}  // namespace rb
