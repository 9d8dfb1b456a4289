/*
 * Checks that a named sprite's file is usable and ties the image's fields to their scene names.
 */
#include "engine/ui/image.h"

namespace rb {

void Image::check(SceneCheck& report) {
    // No sprite is valid, so there is no file to check.
    if (sprite.empty()) return;
    if (std::string problem = report.asset_problem(sprite_file(sprite), AssetKind::texture); !problem.empty())
        report.error("/sprite", "the sprite \"" + sprite + "\" (" + sprite_file(sprite) + ") " + problem);
}

void Image::describe(Describe<Image>& d) {
    d.field<&Image::fill_amount>("fill_amount");
    d.field<&Image::sprite>("sprite");
    d.field<&Image::color>("color");
}

}  // namespace rb
