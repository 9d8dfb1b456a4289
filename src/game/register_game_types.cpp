// Every game component type that scenes can name, on one screen.
#include "game/register_game_types.h"

#include "game/ads/AdsChecker.h"
#include "game/ads/AdsScript.h"
#include "game/ads/MyAds.h"
#include "game/ads/RewardedVideoHandler.h"
#include "game/creatures/AnimalInitializer.h"
#include "game/creatures/AnimalManager.h"
#include "game/creatures/EnemyIndicator.h"
#include "game/creatures/HeadShort.h"
#include "game/creatures/Movenav.h"
#include "game/creatures/SimpleAI.h"
#include "game/creatures/SoundMaster.h"
#include "game/creatures/ExplosionEffects.h"
#include "game/creatures/TriggerExplosion.h"
#include "game/creatures/ZombiesManager.h"
#include "game/creatures/spawner.h"
#include "game/menus/CarSelection.h"
#include "game/menus/CashController.h"
#include "game/menus/CashPanel.h"
#include "game/menus/CashView.h"
#include "game/menus/ChoiceMark.h"
#include "game/menus/DebugPanel.h"
#include "game/menus/EnvoirmentManager.h"
#include "game/menus/Exit_Control.h"
#include "game/menus/FlyerSelection.h"
#include "game/menus/FreeModManager.h"
#include "game/menus/MenuManager.h"
#include "game/menus/OwnCarSelection.h"
#include "game/menus/PositionManager.h"
#include "game/fx/CWaterMovement.h"
#include "game/fx/WaterSplash.h"
#include "game/fx/CharacterMotion.h"
#include "game/fx/Destroy5.h"
#include "game/fx/Destroys.h"
#include "game/fx/LookatRotate.h"
#include "game/fx/RotateThisObject.h"
#include "game/world/ApplyShaderTerrain.h"
#include "game/world/TerrainSwitch.h"
#include "game/world/WheelRotation.h"
#include "game/menus/PrivacyPolicy.h"
#include "game/menus/levelUnlockSystem.h"
#include "game/play/AnimalController.h"
#include "game/play/AnimatGenrator.h"
#include "game/play/BusGate.h"
#include "game/play/BusStop.h"
#include "game/play/CollissionController.h"
#include "game/play/GoalMarker.h"
#include "game/play/GoalZone.h"
#include "game/play/LoadGoal.h"
#include "game/play/ImageController.h"
#include "game/play/ImageScript.h"
#include "game/play/LevelTask.h"
#include "game/play/LookAtTargetController.h"
#include "game/play/LoopMissionController.h"
#include "game/play/LoopMissions.h"
#include "game/play/ParkingBay.h"
#include "game/play/PassengerManager.h"
#include "game/play/PauseManager.h"
#include "game/play/PlaneHandler.h"
#include "game/play/Spaner.h"
#include "game/play/Timer.h"
#include "game/play/Speedometer.h"
#include "game/play/ControlsLayout.h"
#include "game/play/FloatingText.h"
#include "game/play/UIManager.h"
#include "game/play/loopParent.h"
#include "game/shooting/FPRifleReloader.h"
#include "game/shooting/FPShotgunReloader.h"
#include "game/shooting/FPWeaponHandler.h"
#include "game/shooting/SniperScript.h"
#include "game/shooting/WaponeManager.h"
#include "game/shooting/WeaponReadout.h"
#include "game/sound/SmartSound.h"
#include "game/menus/SettingsMenu.h"
#include "game/sound/SoundController.h"
#include "game/sound/VehicleSound.h"
#include "game/state/DontDestroy.h"
#include "game/state/LevelController.h"
#include "game/state/Loading.h"
#include "game/state/MissionsController.h"
#include "game/state/StartHandler.h"
#include "game/state/StartRaceMod.h"
#include "game/world/CreatPath.h"
#include "game/world/CreateAndDrawPath.h"
#include "game/world/FollowPath.h"
#include "kits/bars/bar_spawner.h"
#include "kits/bars/progress_bar.h"
#include "kits/shooter/crosshair.h"
#include "kits/shooter/damage_receiver.h"
#include "kits/shooter/foot_walker.h"
#include "kits/shooter/fp_camera.h"
#include "kits/shooter/fp_player.h"
#include "kits/shooter/fp_weapon.h"
#include "kits/shooter/impact_effects.h"
#include "kits/shooter/surface_type.h"
#include "kits/shooter/weapon_handler.h"
#include "kits/shooter/weapon_reloader.h"
#include "kits/vehicle/follow_camera.h"
#include "kits/vehicle/fork_lift.h"
#include "kits/vehicle/vehicle.h"
#include "kits/vehicle/vehicle_effects.h"

namespace rb {

namespace {

// Builds the whole table by value; its one caller is the static in game_registry. Each add ties a
// class to the text a scene uses for it, and that text repeats the class name letter for letter,
// odd spellings and lower-case initials included. The string is separate from the class, so
// renaming the class alone leaves the scene name as it was, while changing the string cuts off
// scenes that carry the old text. A new component needs its header included above, because add is
// instantiated with the type, and a line here.
Registry make_registry() {
    Registry r;
    // Engine types go into the same object as the kit and game types, so one registry serves a
    // scene that mixes them.
    register_engine_types(r);
    // kits
    r.add<BarSpawner>("BarSpawner");
    r.add<Crosshair>("Crosshair");
    r.add<DamageReceiver>("DamageReceiver");
    r.add<FootWalker>("FootWalker");
    r.add<FPCamera>("FPCamera");
    r.add<FPPlayer>("FPPlayer");
    r.add<FPWeapon>("FPWeapon");
    // UIManager refers to two of these, one for the health and one for the save-me countdown.
    r.add<ProgressBar>("ProgressBar");
    r.add<SurfaceType>("SurfaceType");
    // Registered beside its derived class FPWeaponHandler. The override of OnAttempt_AutoReload
    // belongs to the derived class, so the name a scene uses decides whether that override runs.
    r.add<WeaponHandler>("WeaponHandler");
    // The base of the staged reloaders. StagedReloader, which sits between, has no entry: its
    // constructor is protected and needs a stage table, so only the rifle and shotgun classes,
    // which pass one, are registered.
    r.add<WeaponReloader>("WeaponReloader");
    r.add<Vehicle>("Vehicle");
    r.add<FollowCamera>("FollowCamera");
    r.add<ForkLift>("ForkLift");
    r.add<VehicleEffects>("VehicleEffects");
    r.add<ImpactEffects>("ImpactEffects");
    // ads
    r.add<AdsChecker>("AdsChecker");
    r.add<AdsScript>("AdsScript");
    r.add<MyAds>("MyAds");
    r.add<RewardedVideoHandler>("RewardedVideoHandler");
    // creatures
    r.add<AnimalInitializer>("AnimalInitializer");
    r.add<AnimalManager>("AnimalManager");
    r.add<EnemyIndicator>("EnemyIndicator");
    r.add<HeadShort>("HeadShort");
    r.add<Movenav>("Movenav");
    r.add<SimpleAI>("SimpleAI");
    r.add<SoundMaster>("SoundMaster");
    r.add<TriggerExplosion>("TriggerExplosion");
    r.add<ExplosionEffects>("ExplosionEffects");
    r.add<ZombiesManager>("ZombiesManager");
    // A different class from Spaner in the play group and BarSpawner in the kits; the three names
    // are easily confused when a scene is edited.
    r.add<spawner>("spawner");
    // menus
    r.add<CarSelection>("CarSelection");
    r.add<CashController>("CashController");
    r.add<CashPanel>("CashPanel");
    r.add<CashView>("CashView");
    r.add<ChoiceMark>("ChoiceMark");
    r.add<DebugPanel>("DebugPanel");
    r.add<EnvoirmentManager>("EnvoirmentManager");
    r.add<Exit_Control>("Exit_Control");
    r.add<FlyerSelection>("FlyerSelection");
    r.add<FreeModManager>("FreeModManager");
    r.add<levelUnlockSystem>("levelUnlockSystem");
    r.add<MenuManager>("MenuManager");
    r.add<OwnCarSelection>("OwnCarSelection");
    r.add<PositionManager>("PositionManager");
    r.add<PrivacyPolicy>("PrivacyPolicy");
    // play
    r.add<AnimalController>("AnimalController");
    r.add<AnimatGenrator>("AnimatGenrator");
    r.add<BusGate>("BusGate");
    r.add<CollissionController>("CollissionController");
    r.add<ImageController>("ImageController");
    r.add<ImageScript>("ImageScript");
    r.add<LookAtTargetController>("LookAtTargetController");
    r.add<LevelTask>("LevelTask");
    r.add<GoalMarker>("GoalMarker");
    r.add<GoalZone>("GoalZone");
    r.add<LoadGoal>("LoadGoal");
    r.add<ParkingBay>("ParkingBay");
    r.add<BusStop>("BusStop");
    r.add<LoopMissionController>("LoopMissionController");
    r.add<LoopMissions>("LoopMissions");
    r.add<PassengerManager>("PassengerManager");
    r.add<PauseManager>("PauseManager");
    r.add<PlaneHandler>("PlaneHandler");
    r.add<Spaner>("Spaner");
    r.add<Timer>("Timer");
    r.add<UIManager>("UIManager");
    r.add<loopParent>("loopParent");
    // shooting
    r.add<FPRifleReloader>("FPRifleReloader");
    // Like the rifle's class, this adds only a stage table and its scene names to StagedReloader.
    // Another weapon reloaded in stages would need its own table, a class of this shape and a line
    // here.
    r.add<FPShotgunReloader>("FPShotgunReloader");
    r.add<FPWeaponHandler>("FPWeaponHandler");
    r.add<SniperScript>("SniperScript");
    // Declares no describe of its own, unlike the reloaders and the handler above. Its
    // start_weapon is a compile-time constant, whereas the start_weapon of FPWeaponHandler is a
    // described field.
    r.add<WaponeManager>("WaponeManager");
    // Its handler reference is typed FPWeaponHandler, so a plain WeaponHandler does not fit there.
    r.add<WeaponReadout>("WeaponReadout");
    // sound
    r.add<SmartSound>("SmartSound");
    r.add<SoundController>("SoundController");
    r.add<VehicleSound>("VehicleSound");
    // From here to SettingsMenu the headers lie in game/play and game/menus, not in game/sound.
    r.add<Speedometer>("Speedometer");
    r.add<ControlsLayout>("ControlsLayout");
    r.add<FloatingText>("FloatingText");
    r.add<SettingsMenu>("SettingsMenu");
    // state
    r.add<DontDestroy>("DontDestroy");
    r.add<LevelController>("LevelController");
    r.add<Loading>("Loading");
    r.add<MissionsController>("MissionsController");
    r.add<StartHandler>("StartHandler");
    r.add<StartRaceMod>("StartRaceMod");
    // world
    r.add<CreatPath>("CreatPath");
    r.add<CreateAndDrawPath>("CreateAndDrawPath");
    r.add<FollowPath>("FollowPath");
    r.add<ApplyShaderTerrain>("ApplyShaderTerrain");
    r.add<TerrainSwitch>("TerrainSwitch");
    r.add<WheelRotation>("WheelRotation");
    // From here to RotateThisObject the headers lie in game/fx, not in game/world.
    r.add<CWaterMovement>("CWaterMovement");
    r.add<WaterSplash>("WaterSplash");
    r.add<CharacterMotion>("CharacterMotion");
    // Destroy5 and Destroys are two types whose names differ only in the last character, so check
    // that the class and the string agree when either line is edited.
    r.add<Destroy5>("Destroy5");
    r.add<Destroys>("Destroys");
    r.add<LookatRotate>("LookatRotate");
    r.add<RotateThisObject>("RotateThisObject");
    // Returning the local by name lets it be built in place or moved, so the filled table need not
    // be copied.
    return r;
}

}  // namespace

// The one way to the table from outside, since make_registry is hidden in the unnamed namespace.
// Callers get a const reference to one shared object, so types have to be added in make_registry,
// not later through this reference.
const Registry& game_registry() {
    // A function-local static is initialised on the first call, so code that runs during static
    // initialisation in another source file still finds it built. The language makes concurrent
    // first callers wait for that one build. Nothing that make_registry calls may call
    // game_registry, as entering the initialisation again is undefined behaviour.
    static const Registry registry = make_registry();
    return registry;
}

}  // namespace rb
