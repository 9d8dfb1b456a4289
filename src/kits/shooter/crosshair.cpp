/*
 * Keeps one sprite name in step between this component and the player, and draws it through the
 * entity's Image. After wake() finds both, late_update() compares each side with shown_, the last
 * agreed value, to see which one changed.
 */
#include "kits/shooter/crosshair.h"

#include "engine/game.h"
#include "engine/scenes.h"
#include "engine/ui/image.h"
#include "kits/shooter/fp_player.h"
#include "kits/shooter/scene_search.h"

namespace rb {

void Crosshair::wake() {
    image_ = entity().get_component<Image>();
    player_ = find_active_component<FPPlayer>(game().scenes());
    if (!image_) game().log().warning("Crosshair on " + entity().name() + " has no Image to draw");
    // A player that already has a crosshair keeps it, and the first late_update() copies it here.
    if (player_ && player_->crosshair.empty()) player_->crosshair = image;
    shown_ = image;
}

void Crosshair::late_update() {
    if (FPPlayer* p = player_.get()) {
        // The player is tested first and wins when both changed: with shown_ "a", player "b" and
        // image "c", both become "b".
        if (p->crosshair != shown_) image = p->crosshair;
        else if (image != shown_) p->crosshair = image;
    }
    if (image != shown_) shown_ = image;
    Image* img = image_.get();
    if (!img) return;
    if (img->sprite != image) img->sprite = image;
    const bool hidden = hide_on_zoom && player_ && player_->zooming;
    img->set_enabled(!hidden);
}

void Crosshair::check(SceneCheck& report) {
    if (image.empty()) return;
    if (std::string problem = report.asset_problem(Image::sprite_file(image), AssetKind::texture); !problem.empty())
        report.error("/image", "the sprite \"" + image + "\" (" + Image::sprite_file(image) + ") " + problem);
}

void Crosshair::describe(Describe<Crosshair>& d) {
    d.field<&Crosshair::image>("image");
    d.field<&Crosshair::hide_on_zoom>("hide_on_zoom");
}

}  // namespace rb
