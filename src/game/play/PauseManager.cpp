#include "game/play/PauseManager.h"

#include <limits>
#include <string>

#include "engine/game.h"
#include "game/ads/AdsScript.h"
#include "game/state/StringKeys.h"
#include "game/state/scene_index.h"

namespace rb {

Ref<PauseManager> PauseManager::instance;

namespace {

constexpr float paused_time_scale = 0.001f;  // a near-stop: countdowns crawl rather than stop
constexpr std::int32_t survival_type = 2;    // the level type whose variants are the challenges

}  // namespace

void PauseManager::Pausepanel() {
    game().clock().set_time_scale(paused_time_scale);
    if (Entity* panel = pausemenu.get()) panel->set_active(true);
    AdsScript::ShowAdOnLevelCompleteOrPause();
}

void PauseManager::Resume() {
    game().clock().set_time_scale(1.0f);
    if (Entity* panel = pausemenu.get()) panel->set_active(false);
    AdsScript::showTopRightBanner();
}

void PauseManager::MainMenu() {
    // The scale is set on the game's clock, not on anything in the scene, so it is put back before
    // the scene changes.
    game().clock().set_time_scale(1.0f);
    open_through_loading(game(), scene_index::menu);
    AdsScript::showTopRightBanner();
}

void PauseManager::Replay() {
    game().clock().set_time_scale(1.0f);
    game().scenes().request_open(game().scenes().index());
    AdsScript::showTopRightBanner();
}

void PauseManager::next() {
    Prefs& prefs = game().prefs();
    const std::int32_t type = prefs.get_int(StringKeys::Key_LevelType, 0);
    const auto levels = StringKeys::level_entry(StringKeys::Key_Levels, type);
    if (!levels) {
        // No level number of this type to move on from: as after the last level, there is no next.
        game().log().warning("PauseManager: level type " + std::to_string(type) +
                             " has no stored level; there is no next level to enter");
        if (Entity* button = nextbutton.get()) button->set_active(false);
    } else {
        const std::int32_t loop = prefs.get_int(StringKeys::Key_Loop, 1);
        const std::int32_t cur = prefs.get_int(*levels, 0);
        const std::int32_t challenge = prefs.get_int(StringKeys::Key_Challenge, 0);
        game().log().info(std::to_string(cur));
        // A survival level shows the stored challenge's variant: its next level is the next
        // challenge, up to the last one progress can reach.
        const bool survival = type == survival_type;
        if (survival && (challenge < 0 || challenge >= StringKeys::survivalmax)) {
            if (Entity* button = nextbutton.get()) button->set_active(false);
        } else if (cur < StringKeys::time) {
            if (survival) prefs.set_int(StringKeys::Key_Challenge, challenge + 1);
            if (loop < std::numeric_limits<std::int32_t>::max())
                prefs.set_int(StringKeys::Key_Loop, loop + 1);
            else
                game().log().warning("PauseManager: stored Key_Loop " + std::to_string(loop) +
                                     " has no next value; it is left as it is");
            // cur < 10 here, so cur + 1 cannot overflow.
            prefs.set_int(*levels, cur + 1);
            open_through_loading(game(), scene_index::play);
        } else if (Entity* button = nextbutton.get()) {
            button->set_active(false);
        }
    }
    game().log().info("After" + std::to_string(prefs.get_int(StringKeys::Key_Loop, 0)));
}

void PauseManager::describe(Describe<PauseManager>& d) {
    d.field<&PauseManager::pausemenu>("pausemenu");
    d.field<&PauseManager::nextbutton>("nextbutton");
    d.handler<&PauseManager::Pausepanel>("Pausepanel");
    d.handler<&PauseManager::Resume>("Resume");
    d.handler<&PauseManager::MainMenu>("MainMenu");
    d.handler<&PauseManager::Replay>("Replay");
    d.handler<&PauseManager::next>("next");
}

}  // namespace rb
