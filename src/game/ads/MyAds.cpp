/*
 * Shows one randomly chosen button of a set and answers promotion presses by opening the URL
 * stored in the settings. The choice is made at start and can be repeated through the Allfalse
 * handler.
 */
#include "game/ads/MyAds.h"

#include "engine/game.h"

namespace rb {

void MyAds::Allfalse() {
    for (const Ref<Button>& button : uibuttons)
        if (Button* b = button.get()) b->entity().set_active(false);
    const std::int32_t count = Rng::size_bound(uibuttons.size());
    const std::int32_t i = game().rng().range(0, count);
    // The bound test keeps an empty list from being indexed: with count 0, an i of 0 gives null. A
    // drawn button that no longer exists also ends in the warning, with the rest left hidden.
    Button* chosen = i < count ? uibuttons[static_cast<std::size_t>(i)].get() : nullptr;
    if (!chosen) {
        game().log().warning("MyAds on " + entity().name() + " has no button to show");
        return;
    }
    chosen->entity().set_active(true);
}

void MyAds::open_setting(const char* key) { game().system().open_url(game().settings().get(key)); }

void MyAds::adpebble() { open_setting("promo_pebble"); }
void MyAds::adlumen() { open_setting("promo_lumen"); }
void MyAds::adcinder() { open_setting("promo_cinder"); }
void MyAds::adquartz() { open_setting("promo_quartz"); }

void MyAds::describe(Describe<MyAds>& d) {
    d.field<&MyAds::uibuttons>("uibuttons");
    d.handler<&MyAds::adpebble>("adpebble");
    d.handler<&MyAds::adlumen>("adlumen");
    d.handler<&MyAds::adcinder>("adcinder");
    d.handler<&MyAds::adquartz>("adquartz");
    d.handler<&MyAds::Allfalse>("Allfalse");
}

}  // namespace rb
