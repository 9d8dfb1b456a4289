#include "app/desktop/settings_apply.h"

#include "app/desktop/audio_output.h"
#include "app/desktop/input_mapper.h"
#include "app/desktop/window.h"
#include "engine/game.h"
#include "engine/render/particle_emitter.h"

namespace rb {

void SettingsApply::follow(Game& game, Window& window, AudioOutput* audio, InputMapper& mapper) {
    const bool first = game_ != &game;
    if (!first && Prefs::writes() == seen_writes_) return;
    const PlayerSettings before = applied_;
    // Reading replaces bad values in the store, which counts as writes: count them as seen.
    applied_ = PlayerSettings::read(game.prefs(), game.log());
    seen_writes_ = Prefs::writes();
    game_ = &game;
    if (applied_.master_volume != before.master_volume || applied_.effects_volume != before.effects_volume)
        game.log().info("sound: master volume " + std::to_string(applied_.master_volume) + " %, effects " +
                        std::to_string(applied_.effects_volume) + " %");
    if (audio)
        audio->set_volumes({static_cast<float>(applied_.master_volume) / 100.0f, static_cast<float>(applied_.effects_volume) / 100.0f});
    mapper.bindings().set(applied_.keys, applied_.pads);
    // PlayerSettings::read keeps the quality within 0...2.
    ParticleEmitter::set_quality(applied_.quality);
#ifdef __EMSCRIPTEN__
    // In a page the canvas follows the phone's screen, which the page sizes: the window's
    // settings are the desktop's alone.
    (void)window;
    return;
#endif
    const bool window_changed = applied_.fullscreen != before.fullscreen || applied_.window_size != before.window_size ||
                                applied_.vsync != before.vsync;
    if (first ? keep_window_ : !window_changed) return;
    keep_window_ = false;
    window.set_fullscreen(applied_.fullscreen);
    const WindowSize size = PlayerSettings::window_sizes[static_cast<std::size_t>(applied_.window_size)];
    window.set_size(size.width, size.height);
    window.set_vsync(applied_.vsync);
    game.log().info("window: " + std::string(applied_.fullscreen ? "full screen" : "windowed") + ", " + std::to_string(size.width) +
                    " x " + std::to_string(size.height) + ", vsync " + (applied_.vsync ? "on" : "off"));
}

}  // namespace rb
