#pragma once
// The play scene's head-up display and the owner of the level's outcome: level complete (raises
// the stored progress), level failed, the save-me offer a player whose health ran out can take
// to go on, and the cash earned in the scene, added to the stored total when the scene ends.

#include <cstdint>

#include "engine/audio/audio_source.h"
#include "engine/registry.h"
#include "engine/ui/label.h"
#include "kits/bars/progress_bar.h"

namespace rb {

class UIManager : public Component {
public:
    static Ref<UIManager> instance;  // the current scene's HUD, published when it wakes
    // Every creature dies while this is set (they read it each frame). Set when the save-me offer
    // opens; cleared by a revive, by an offer that runs out, by the level's end, when a HUD wakes
    // and when the HUD ends with its scene: no scene starts with it left on. The deaths it causes
    // pay nothing and count no mission.
    static bool dieall;

    Ref<Entity> levelcompleteplane;  // may be absent
    Ref<Entity> levelfaildplane;
    Ref<Label> cashText;             // ":" and the cash earned in this scene
    Ref<ProgressBar> PlayerHealth;   // the health logic expects a range of 0...100
    Ref<Entity> SaveMePanel;
    Ref<Entity> MainPanel;           // the in-play HUD, hidden while the offer is open
    Ref<ProgressBar> SaveMeEnergy;   // the save-me countdown in whole seconds
    Ref<Entity> DrivingControlsCanvas;  // the on-screen driving controls, hidden while parked in a loading zone
    Ref<Entity> ParkedControls;         // may be absent: the way out of a loading zone, shown only while parked
    Ref<AudioSource> cashSound;      // sounds when cash is earned; optional

    std::int32_t Cash = 0;      // earned in this scene; 0 when the component wakes
    std::int32_t level = 0;     // level-failed events in this scene; 0 when the component wakes
    bool issaveme = false;      // the save-me countdown runs
    float SaveMeTime = 10.0f;   // [s of game time] left on the offer; 10 again after each close

    // Publishes the HUD and starts the scene's counts from zero.
    void wake() override;
    // Every frame while the offer is open: counts it down; at 0 the level fails.
    void update() override;
    // When the scene ends by any way (next, replay, menu, quitting): adds Cash to the stored total.
    void on_destroy() override;

    // The level's outcome: the first of these in a scene ends the level; later calls do nothing.
    void OnLevelComplete();
    void OnLevelFaild();
    // The level has ended (completed or failed).
    bool level_over() const { return over_; }
    // A hit of 10 on the health bar; at 0 or less the save-me offer opens.
    void PlayedValMinus();
    // Opens the save-me offer, unless the level is already over.
    void OnSaveMe();
    // Closes the offer without a verdict.
    void SaveMeOver();
    // Revives: closes the offer, health 100, the HUD back.
    void SaveMeHadler();
    void SaveMeButtonFree();
    void ResetLife();
    // Cash earned: added to the scene's count and shown; a gain sounds cashSound.
    void CashAdd(std::int32_t cash);
    // The parking freeze of a loading zone: controls hidden, countdown paused, the player's
    // vehicle (the entity of CollissionController::instance) held still by its body.
    void OnParkingEnter();
    // Leaves the parked state: controls shown, countdown running from where it stood, every
    // constraint of the vehicle's body cleared.
    void OnParkingExit();

    static void describe(Describe<UIManager>& d);
    static void reset_statics() {
        instance = nullptr;
        dieall = false;
    }

private:
    // The first outcome of the scene takes the screen and returns true; later ones return false.
    bool take_outcome();
    // The progress step of level complete: the next level of the stored type unlocks when the completed one
    // is the highest unlocked and below the last. Stored values outside the tables skip it.
    void raise_progress();
    // Sets the whole constraint mask of the player vehicle's body; skipped (one warning) without
    // a published vehicle or without a body on it.
    void constrain_vehicle(std::int32_t mask);

    bool over_ = false;  // the level completed or failed; false when the component wakes
};

}  // namespace rb
