#pragma once
// The level-selection screen: level types (bought ones open), their levels under lock
// overlays, and the starts that store the choice and go through the loading scene.

#include <cstdint>
#include <vector>

#include "engine/registry.h"
#include "engine/ui/button.h"

namespace rb {

class levelUnlockSystem : public Component {
public:
    static Ref<levelUnlockSystem> instance;  // published when the component wakes

    std::vector<Ref<Entity>> Unlock;          // lock overlay of level i + 2 (level 1 has none)
    std::vector<Ref<Button>> intracable;      // the level buttons, indexed like Unlock
    std::vector<Ref<Entity>> UnlockMenu;      // lock overlay of the (i + 1)-th level type bought
    std::vector<Ref<Button>> intracableMenu;  // the buyable level-type buttons, indexed like UnlockMenu
    bool Isloop = false;                      // not read
    bool IsSurvival = false;                  // not read
    std::vector<std::int32_t> arrLoop{40, 110, 140, 170, 210, 250, 300, 340, 400, 440, 480, 520, 560};  // [s]
    Ref<Entity> LevelTypePanel;
    Ref<Entity> AnimalTypePanel;
    Ref<Entity> LevelsPanel;
    std::vector<std::int32_t> arrSurvival{120, 120, 400, 120};  // [s] by challenge number
    std::int32_t currenttest = 0;  // not read
    std::int32_t LevelkEY = 0;     // the key last given to LoadAnimalPanel

    void wake() override;
    // Before the first frame, that is when the screen is first shown: an interstitial, then the
    // bought level types open.
    void start() override;

    void LevelUnlockMain();
    void lockUnLock(std::int32_t Current);
    void Alllocked();
    void AllActiveFals();
    void LoadAnimalPanel(std::int32_t key);
    void LoadKeyLoop(std::int32_t key);
    void LoadLevel(std::int32_t level);
    void AnimallevelNumber(std::int32_t level);
    void LoadKeyEndless();
    void SetMissionType(std::int32_t levelnumber);
    void SetLevelNumber(std::int32_t levelnumber);
    void SetChallengeLevel(std::int32_t levelnumber);

    static void describe(Describe<levelUnlockSystem>& d);
    static void reset_statics() { instance = nullptr; }

private:
    std::int32_t keyoverall = 0;  // the level type last opened with LoadKeyLoop

    // Opens entries 0 ... count - 1 of a lock list and its buttons; what lies past the lists is
    // skipped with one line.
    void open_locks(const std::vector<Ref<Entity>>& locks, const std::vector<Ref<Button>>& buttons,
                    std::int64_t count, const char* what);
    void store_timer(const std::vector<std::int32_t>& table, std::int64_t index, const char* table_name);
};

}  // namespace rb
