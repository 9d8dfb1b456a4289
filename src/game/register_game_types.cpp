// Every game component type that scenes can name, on one screen.
#include "game/register_game_types.h"

#include "game/ads/AdsChecker.h"
#include "game/ads/AdsScript.h"
#include "game/ads/MyAds.h"
#include "game/ads/RewardedVideoHandler.h"
#include "game/menus/CashController.h"
#include "game/menus/CashPanel.h"
#include "game/menus/CashView.h"
#include "game/menus/DebugPanel.h"
#include "game/menus/Exit_Control.h"
#include "game/menus/FreeModManager.h"
#include "game/menus/MenuManager.h"
#include "game/menus/PrivacyPolicy.h"
#include "game/menus/levelUnlockSystem.h"
#include "game/sound/SmartSound.h"
#include "game/sound/SoundController.h"
#include "game/state/DontDestroy.h"
#include "game/state/LevelController.h"
#include "game/state/Loading.h"
#include "game/state/MissionsController.h"
#include "game/state/StartHandler.h"
#include "game/state/StartRaceMod.h"

namespace rb {

namespace {

Registry make_registry() {
    Registry r;
    register_engine_types(r);
    // ads
    r.add<AdsChecker>("AdsChecker");
    r.add<AdsScript>("AdsScript");
    r.add<MyAds>("MyAds");
    r.add<RewardedVideoHandler>("RewardedVideoHandler");
    // menus
    r.add<CashController>("CashController");
    r.add<CashPanel>("CashPanel");
    r.add<CashView>("CashView");
    r.add<DebugPanel>("DebugPanel");
    r.add<Exit_Control>("Exit_Control");
    r.add<FreeModManager>("FreeModManager");
    r.add<MenuManager>("MenuManager");
    r.add<PrivacyPolicy>("PrivacyPolicy");
    r.add<levelUnlockSystem>("levelUnlockSystem");
    // sound
    r.add<SmartSound>("SmartSound");
    r.add<SoundController>("SoundController");
    // state
    r.add<DontDestroy>("DontDestroy");
    r.add<LevelController>("LevelController");
    r.add<Loading>("Loading");
    r.add<MissionsController>("MissionsController");
    r.add<StartHandler>("StartHandler");
    r.add<StartRaceMod>("StartRaceMod");
    return r;
}

}  // namespace

const Registry& game_registry() {
    static const Registry registry = make_registry();
    return registry;
}

}  // namespace rb
