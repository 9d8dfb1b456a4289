// Sound in the browser. The main thread mixes the game's voices after each frame, as the
// desktop's callback does, into blocks it posts to an AudioWorklet: the browser's audio thread
// plays them from its own queue, so a frame that runs late delays nothing as long as the queue
// holds (a fifth of a second). The page's audio starts on the player's first touch, click or
// key, as browsers require; until then nothing is mixed.
#include "app/desktop/audio_output.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/game.h"

namespace rb {

namespace {

constexpr int block_frames = 1024;
constexpr double queued_seconds = 0.2;

// The audio context and its worklet node; their sample rate, or 0 when the browser has none
// (AudioWorklet needs a secure page: https, or 127.0.0.1).
EM_JS(int, web_audio_open, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var ctx = new Context();
    if (!ctx.audioWorklet) { ctx.close(); return 0; }
    var audio = { ctx: ctx, node: null, posted: 0, played: 0 };
    Module.rbAudio = audio;
    var code = [
        "class RoadboundOutput extends AudioWorkletProcessor {",
        "  constructor() { super(); this.blocks = []; this.at = 0; this.played = 0; this.told = 0;",
        "    this.port.onmessage = (e) => { this.blocks.push(e.data); }; }",
        "  process(inputs, outputs) {",
        "    const left = outputs[0][0], right = outputs[0][1];",
        "    for (let i = 0; i < left.length; ++i) {",
        "      const block = this.blocks[0];",
        "      if (!block) { left[i] = 0; right[i] = 0; continue; }",
        "      left[i] = block[this.at]; right[i] = block[this.at + 1]; this.at += 2; ++this.played;",
        "      if (this.at >= block.length) { this.blocks.shift(); this.at = 0; }",
        "    }",
        "    if (this.played - this.told >= 1024) { this.told = this.played; this.port.postMessage(this.played); }",
        "    return true;",
        "  }",
        "}",
        "registerProcessor('roadbound-output', RoadboundOutput);"].join("\n");
    var url = URL.createObjectURL(new Blob([code], { type: "application/javascript" }));
    ctx.audioWorklet.addModule(url).then(function() {
        audio.node = new AudioWorkletNode(ctx, "roadbound-output", { outputChannelCount: [2] });
        audio.node.port.onmessage = function(e) { audio.played = e.data; };
        audio.node.connect(ctx.destination);
    }).catch(function(err) { console.warn("roadbound: no sound: " + err); });
    // Held until the player's first gesture even where the browser would allow it sooner.
    ctx.suspend();
    var start = function() {
        if (ctx.state !== "running") ctx.resume();
    };
    ["touchstart", "pointerdown", "mousedown", "keydown"].forEach(function(name) {
        document.addEventListener(name, start, { capture: true, passive: true });
    });
    return ctx.sampleRate | 0;
});

// Frames the audio thread has yet to play, or -1 while the audio is not running.
EM_JS(int, web_audio_ahead, (), {
    var audio = Module.rbAudio;
    if (!audio || !audio.node || audio.ctx.state !== "running") return -1;
    return Math.max(0, audio.posted - audio.played);
});

EM_JS(void, web_audio_post, (const float* samples, int frames), {
    var audio = Module.rbAudio;
    var block = HEAPF32.slice(samples >> 2, (samples >> 2) + 2 * frames);
    audio.node.port.postMessage(block, [block.buffer]);
    audio.posted += frames;
});

EM_JS(void, web_audio_close, (), {
    var audio = Module.rbAudio;
    if (audio) audio.ctx.close();
    Module.rbAudio = null;
});

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(std::string& error) {
    const int rate = web_audio_open();
    if (rate <= 0) {
        error = "this page has no audio worklet (it needs https or 127.0.0.1)";
        return nullptr;
    }
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    out->rate_ = rate;
    out->block_.resize(2 * block_frames);
    return out;
}

AudioOutput::~AudioOutput() { web_audio_close(); }

void AudioOutput::top_up() {
    int ahead = web_audio_ahead();
    if (ahead < 0) return;
    const int wanted = static_cast<int>(queued_seconds * rate_);
    while (ahead < wanted) {
        std::fill(block_.begin(), block_.end(), 0.0f);
        mix(voices_, block_.data(), block_frames);
        for (float& sample : block_) sample = std::clamp(sample, -1.0f, 1.0f);
        web_audio_post(block_.data(), block_frames);
        ahead += block_frames;
    }
}

void AudioOutput::follow(Game& game, const Listener& listener) {
    follow_voices(game.audio().voices(), game.listener_volume(), listener, rate_, voices_);
    top_up();
}

void AudioOutput::silence() { voices_ = MixVoices{}; }

}  // namespace rb
