#pragma once
// The sniper view: while the player zooms and the weapon is not in a reload pose, the weapon
// model is hidden, the scope crosshair shows, the view narrows to xFOV and sways; otherwise the
// normal view. Recomputed on every GUI pass.

#include <string>

#include <glm/vec3.hpp>

#include "engine/registry.h"

namespace rb {

class Camera;
class Crosshair;
class FPCamera;
class FPPlayer;
class FPWeapon;

class SniperScript : public Component {
public:
    std::string BaseCross;   // the normal crosshair image
    std::string SnipeCross;  // the scope crosshair image
    float xFOV = 20.0f;      // [degrees] while zoomed
    float shake = 0.2f;
    glm::vec3 shakeAmp{10.0f, 2.0f, 0.0f};

    // When it first wakes: the scene's player, crosshair, weapon and camera.
    void wake() override;
    // Every GUI pass: the normal or the scope view.
    void gui() override;

    static void describe(Describe<SniperScript>& d);

private:
    void normal_view();
    void scope_view();

    Ref<FPPlayer> Player;
    Ref<FPWeapon> Gun;
    Ref<Crosshair> cross;
    Ref<FPCamera> camera;
    Ref<Camera> myCam;
    float BaseFOV = 60.0f;
    int reload_ = -1;   // the weapon's state indices of "Reload" and "Reload2"
    int reload2_ = -1;
};

}  // namespace rb
