#pragma once
// The 5-second parking progress as a filling image. Its state is static: one parking progress per
// scene, set by the vehicle's contact rules and by the loading zone.

#include "engine/registry.h"

namespace rb {

class Image;

class ImageController : public Component {
public:
    static bool isparked;   // a 5-second parking or loading hold runs
    static float countup;   // [s of game time] of the displayed hold

    Ref<Image> uiimage;     // the progress image

    // Every frame: fills the image over 5 s while a hold runs; empties it otherwise (the image
    // stays shown, empty, after an early leave); a full hold hides it.
    void update() override;

    static void describe(Describe<ImageController>& d);
    static void reset_statics() {
        isparked = false;
        countup = 0.0f;
    }
};

}  // namespace rb
