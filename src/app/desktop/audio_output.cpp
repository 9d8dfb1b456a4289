/*
 * Plays the mixer's voices through an SDL device whose callback runs on SDL's own audio thread.
 * The device lock keeps that callback out while the voices are replaced, so a clip must stay alive
 * until a later follow or silence has dropped it.
 */
#include "app/desktop/audio_output.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>

#include "engine/game.h"

namespace rb {

std::unique_ptr<AudioOutput> AudioOutput::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioOutput::callback;
    want.userdata = out.get();
    // Only the rate may differ from the request; SDL converts the rest, so the callback can count
    // on two floats per frame.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The rate actually opened sets every voice's step; the requested one could play at the wrong
    // pitch.
    out->rate_ = have.freq;
    // SDL opens devices paused.
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

AudioOutput::~AudioOutput() {
    // Closing ends the callbacks before the voices they read are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::callback(void* self, unsigned char* stream, int bytes) {
    auto& out = *static_cast<AudioOutput*>(self);
    auto* samples = reinterpret_cast<float*>(stream);
    const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
    std::fill(samples, samples + 2 * frames, 0.0f);
    mix(out.voices_, samples, frames);
    // Several voices can add up beyond full scale.
    for (std::size_t i = 0; i < 2 * frames; ++i) samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

void AudioOutput::follow(Game& game, const Listener& listener) {
    SDL_LockAudioDevice(device_);
    follow_voices(game.audio().voices(), game.listener_volume(), listener, rate_, voices_, volumes_);
    SDL_UnlockAudioDevice(device_);
}

void AudioOutput::silence() {
    SDL_LockAudioDevice(device_);
    voices_ = MixVoices{};
    SDL_UnlockAudioDevice(device_);
}

}  // namespace rb
