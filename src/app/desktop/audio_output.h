#pragma once
// The SDL sound device playing the game's voices. Between frames the window hands it the
// engine's voices and the listener (the drawing camera); the device's callback mixes them.
// In the browser (app/web/audio_output.cpp) the main thread mixes ahead into buffers the
// browser's audio thread plays, so a slow frame does not starve the sound.

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/audio_mix.h"

namespace rb {

class Game;

class AudioOutput {
public:
    // Null, with the reason, when no sound device opens (the game goes on silent).
    static std::unique_ptr<AudioOutput> open(std::string& error);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // After every frame, on the main thread.
    void follow(Game& game, const Listener& listener);
    // The player's volumes, from the next follow on.
    void set_volumes(const Volumes& volumes) { volumes_ = volumes; }
    // Before the game ends: its clips go with it.
    void silence();

private:
    AudioOutput() = default;
#ifdef __EMSCRIPTEN__
    // Mixes blocks and hands them to the audio thread until enough sound is queued ahead.
    void top_up();

    std::vector<float> block_;  // one block of interleaved stereo, mixed on the main thread
#else
    static void callback(void* self, unsigned char* stream, int bytes);

    unsigned device_ = 0;
#endif
    int rate_ = 48000;
    Volumes volumes_;
    MixVoices voices_{};  // shared with the callback under the device lock
};

}  // namespace rb
