#include "app/web/page.h"

#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "app/desktop/ad_cards.h"
#include "app/desktop/ui_layer.h"
#include "engine/entity.h"
#include "engine/game.h"
#include "engine/prefs.h"
#include "engine/transform.h"
#include "kits/vehicle/vehicle.h"

namespace rb::page {

namespace {

void (*ready_callback)() = nullptr;
Shown shown;

std::string path_of(const Entity& entity) {
    return entity.parent() ? path_of(*entity.parent()) + "/" + entity.name() : entity.name();
}

void add_vehicles(const Entity& entity, nlohmann::json& out) {
    if (!entity.active_in_scene()) return;
    if (const Vehicle* vehicle = entity.get_component<Vehicle>()) {
        const glm::vec3 p = entity.transform().position();
        const glm::vec3 f = entity.transform().forward();
        out.push_back({{"name", entity.name()},
                       {"position", {p.x, p.y, p.z}},
                       {"heading", std::atan2(f.x, f.z) * 180.0 / std::numbers::pi},
                       {"speed", vehicle->forward_speed()}});
    }
    for (const auto& child : entity.children()) add_vehicles(*child, out);
}

std::uint64_t saved_writes = 0;

// The page's save: FS.syncfs copies the memory file system's /persist to IndexedDB. Module.rbSave
// keeps one save in flight and queues at most one more; web/index.html calls it on page hide.
EM_JS(void, save_storage, (), {
    if (!Module.rbSave) {
        var busy = false;
        var again = false;
        Module.rbSave = function() {
            if (busy) { again = true; return; }
            busy = true;
            FS.syncfs(false, function(err) {
                busy = false;
                if (err) console.warn("roadbound: the progress could not be saved: " + err);
                if (again) { again = false; Module.rbSave(); }
            });
        };
    }
    Module.rbSave();
});

EM_JS(void, load_storage, (const char* root), {
    var path = UTF8ToString(root);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(err) {
        if (err) console.warn("roadbound: no saved progress could be read: " + err);
        Module.rbStorageReady = true;
        _rb_page_storage_ready();
    });
});

}  // namespace

void open_storage(void (*ready)()) {
    ready_callback = ready;
    load_storage(storage_root);
}

void frame_done(const Shown& now) {
    shown = now;
    if (Prefs::writes() == saved_writes) return;
    saved_writes = Prefs::writes();
    save_storage();
}

}  // namespace rb::page

// Called by the page's script once the stored files are in place.
extern "C" EMSCRIPTEN_KEEPALIVE void rb_page_storage_ready() {
    if (rb::page::ready_callback) rb::page::ready_callback();
}

// What the game shows now, for the page's script and its tests: the scene, the frame and the
// game time, the active vehicles (where, which way, how fast) and the stored values. JSON; valid until the next
// call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rb_page_state() {
    static std::string text;
    const rb::page::Shown& shown = rb::page::shown;
    rb::Game* game = shown.game;
    if (!game) return "null";
    nlohmann::json state;
    state["scene"] = game->scenes().index();
    state["frame"] = game->scenes().frame_number();
    state["time"] = game->clock().time();
    state["vehicles"] = nlohmann::json::array();
    for (const auto& root : game->scenes().roots()) rb::page::add_vehicles(*root, state["vehicles"]);
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [key, value] : game->prefs().values()) stored[key] = value;
    state["stored"] = std::move(stored);
    // In the canvas's pixels; the page divides by its pixel ratio for CSS pixels.
    nlohmann::json widgets = nlohmann::json::array();
    if (const rb::UiLayer* ui = shown.ui)
        ui->each_pressable([&](const rb::Entity& entity, const glm::vec4& area, bool hold) {
            widgets.push_back({{"path", rb::page::path_of(entity)}, {"area", {area.x, area.y, area.z, area.w}}, {"hold", hold}});
        });
    state["widgets"] = std::move(widgets);
    // The ad card over everything, if one is up, with the buttons that close it.
    state["card"] = nullptr;
    if (shown.cards)
        if (const rb::AdCards::Card* card = shown.cards->top()) {
            const rb::AdCards::Layout l = rb::AdCards::layout(shown.width, shown.height);
            const auto area = [](const glm::vec4& a) { return nlohmann::json{a.x, a.y, a.z, a.w}; };
            nlohmann::json buttons = nlohmann::json::object();
            if (card->kind == rb::AdCards::Kind::video) {
                buttons["watch"] = area(l.watch);
                buttons["skip"] = area(l.skip);
            } else {
                buttons["close"] = area(l.close);
            }
            state["card"] = {{"title", card->title}, {"buttons", std::move(buttons)}};
        }
    text = state.dump();
    return text.c_str();
}
