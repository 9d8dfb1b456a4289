// Every engine component type that scenes can name, on one screen.
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_surface.h"
#include "engine/physics/body.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "engine/ui/button.h"
#include "engine/ui/hold_button.h"
#include "engine/ui/steering_wheel.h"
#include "engine/ui/image.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/label.h"
#include "engine/ui/mini_map.h"
#include "engine/ui/panel.h"
#include "engine/ui/rect.h"

namespace rb {

// Fills the registry with the engine's component types, each under the string by which scene files
// name it. For each entry, add builds a TypeInfo with a factory and the frame hooks, plus the
// described members, scene check and static reset where the class defines them. It has to run
// before scenes are read, since find returns null for a name not yet added.
void register_engine_types(Registry& registry) {
    // Lookups match this string, not the class name, so changing it makes find miss for scenes
    // that use the old one.
    registry.add<Label>("Label");
    registry.add<Image>("Image");
    registry.add<Button>("Button");
    registry.add<Panel>("Panel");
    registry.add<MiniMap>("MiniMap");
    registry.add<Rect>("Rect");
    registry.add<Camera>("Camera");
    registry.add<Renderer>("Renderer");
    registry.add<Light>("Light");
    registry.add<Terrain>("Terrain");
    registry.add<ParticleEmitter>("ParticleEmitter");
    registry.add<NavSurface>("NavSurface");
    registry.add<NavAgent>("NavAgent");
    registry.add<HoldButton>("HoldButton");
    registry.add<SteeringWheel>("SteeringWheel");
    registry.add<KeyShortcut>("KeyShortcut");
    // physics
    registry.add<Body>("Body");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<Animator>("Animator");
    // A repeated name would not replace the earlier entry: by_name_ keeps the first, while types_
    // holds both.
    registry.add<AudioSource>("AudioSource");
}

}  // namespace rb
