// Every game component type that scenes can name, on one screen.
#include "game/register_game_types.h"

#include "game/ads/AdsChecker.h"
#include "game/ads/AdsScript.h"
#include "game/ads/MyAds.h"
#include "game/ads/RewardedVideoHandler.h"
#include "game/menus/CarSelection.h"
#include "game/menus/EnvoirmentManager.h"
#include "game/menus/PositionManager.h"
#include "game/play/LookAtTargetController.h"
#include "game/play/LoopMissionController.h"
#include "game/play/LoopMissions.h"
#include "game/play/PauseManager.h"
#include "game/play/Spaner.h"
#include "game/play/Timer.h"
#include "game/play/UIManager.h"
#include "game/play/loopParent.h"
#include "game/state/DontDestroy.h"
#include "game/state/LevelController.h"
#include "game/state/Loading.h"
#include "game/state/MissionsController.h"
#include "game/state/StartHandler.h"
#include "game/state/StartRaceMod.h"
#include "kits/bars/progress_bar.h"

namespace rb {

namespace {

Registry make_registry() {
    Registry r;
    register_engine_types(r);
    // kits
    r.add<ProgressBar>("ProgressBar");
    // ads
    r.add<AdsChecker>("AdsChecker");
    r.add<AdsScript>("AdsScript");
    r.add<MyAds>("MyAds");
    r.add<RewardedVideoHandler>("RewardedVideoHandler");
    // menus
    r.add<CarSelection>("CarSelection");
    r.add<EnvoirmentManager>("EnvoirmentManager");
    r.add<PositionManager>("PositionManager");
    // play
    r.add<LookAtTargetController>("LookAtTargetController");
    r.add<LoopMissionController>("LoopMissionController");
    r.add<LoopMissions>("LoopMissions");
    r.add<PauseManager>("PauseManager");
    r.add<Spaner>("Spaner");
    r.add<Timer>("Timer");
    r.add<UIManager>("UIManager");
    r.add<loopParent>("loopParent");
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
