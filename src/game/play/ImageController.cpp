/*
 * Turns the shared hold flag and clock into the fill of an image. The clock also runs without an
 * image, so a hold still ends and clears the flag.
 */
#include "game/play/ImageController.h"

#include "engine/game.h"
#include "engine/ui/image.h"

namespace rb {

bool ImageController::isparked = false;
float ImageController::countup = 0.0f;

namespace {

constexpr float hold_seconds = 5.0f;  // [s] the image is full after this

}  // namespace

void ImageController::update() {
    Image* image = uiimage.get();
    if (isparked) {
        countup += game().clock().dt();
        if (image) {
            image->entity().set_active(true);
            // Equal to countup / 5: 2.5 s gives 0.25 * 2 = 0.5, and 5 s gives 1.
            image->fill_amount = countup / 10.0f * 2.0f;
        }
    } else {
        countup = 0.0f;
        if (image) image->fill_amount = 0.0f;
    }
    if (countup < hold_seconds) return;
    isparked = false;
    countup = 0.0f;
    if (image) image->entity().set_active(false);
}

void ImageController::describe(Describe<ImageController>& d) {
    d.field<&ImageController::uiimage>("uiimage");
    d.static_field<&ImageController::isparked>("isparked");
    d.static_field<&ImageController::countup>("countup");
}

}  // namespace rb
