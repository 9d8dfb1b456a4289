/*
 * Hides the consent panel once the stored value is 1, and stores that value on acceptance.
 */
#include "game/menus/PrivacyPolicy.h"

#include "engine/game.h"

namespace rb {

// Nothing here switches the panel on, so it has to be active in the scene to be seen.
void PrivacyPolicy::start() {
    if (game().prefs().get_int(privacy, 0) != 1) return;
    if (Entity* p = panel.get()) p->set_active(false);
}

void PrivacyPolicy::Accept() {
    // This stored 1 is what start looks for the next time.
    game().prefs().set_int(privacy, 1);
    if (Entity* p = panel.get()) p->set_active(false);
}

void PrivacyPolicy::Exit() { game().system().quit(); }

void PrivacyPolicy::Police() { game().system().open_url(game().settings().get("privacy_policy")); }

void PrivacyPolicy::describe(Describe<PrivacyPolicy>& d) {
    d.field<&PrivacyPolicy::panel>("panel");
    d.field<&PrivacyPolicy::privacy>("privacy");
    d.handler<&PrivacyPolicy::Accept>("Accept");
    d.handler<&PrivacyPolicy::Exit>("Exit");
    d.handler<&PrivacyPolicy::Police>("Police");
}

}  // namespace rb
