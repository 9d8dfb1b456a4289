// Writes the game's sound clips (scenes/sounds/*.wav) from code: every clip is synthesized from
// oscillators, envelopes and seeded noise, so the same program always writes the same bytes.
// Usage: make_sounds OUTPUT_FOLDER

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/wav.h"

#include "exact_sine.h"

namespace {

constexpr int rate = 22050;
using tools::pi;
using tools::sine;

// Seeded white noise in [-1, 1].
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t state_;
};

// A one-pole low-pass filter: `amount` near 0 keeps only the lows.
class LowPass {
public:
    explicit LowPass(double amount) : amount_(amount) {}
    double operator()(double x) {
        y_ += amount_ * (x - y_);
        return y_;
    }

private:
    double amount_;
    double y_ = 0.0;
};

// An oscillator whose frequency may change from sample to sample.
class Tone {
public:
    double sine_at(double hz) {
        advance(hz);
        return sine(phase_);
    }
    double saw_at(double hz) {
        advance(hz);
        return phase_ / pi - 1.0;
    }
    double square_at(double hz) {
        advance(hz);
        return phase_ < pi ? 1.0 : -1.0;
    }

private:
    void advance(double hz) {
        phase_ += 2.0 * pi * hz / rate;
        if (phase_ >= 2.0 * pi) phase_ -= 2.0 * pi;
    }
    double phase_ = 0.0;
};

// Attack then exponential decay, t in seconds.
double hit_envelope(double t, double attack, double decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }

using Voice = std::function<double(double t, double length)>;

// A looping clip keeps its ends as they are: it must join itself without a dip.
rb::AudioClip render(const std::string& name, double seconds, const Voice& voice, bool loops = false) {
    rb::AudioClip clip;
    clip.name = name;
    clip.sample_rate = rate;
    clip.channels = 1;
    const auto n = static_cast<std::size_t>(seconds * rate);
    clip.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = std::clamp(voice(t, seconds), -1.0, 1.0);
        // 5 ms fades at both ends, so no clip starts or ends with a click of its own.
        const double edge = loops ? 1.0 : std::min({1.0, t / 0.005, (seconds - t) / 0.005});
        v *= std::max(0.0, edge);
        clip.samples[i] = static_cast<std::int16_t>(std::lround(v * 32000.0));
    }
    return clip;
}

std::vector<rb::AudioClip> clips() {
    std::vector<rb::AudioClip> out;

    // A looping engine hum: a low saw and about its fifth, filtered; whole periods of both in one
    // second, so the loop joins itself.
    {
        Tone a, b;
        LowPass lp(0.08);
        out.push_back(render("engine", 1.0, [=](double, double) mutable {
            return 0.7 * lp(0.6 * a.saw_at(55.0) + 0.4 * b.saw_at(83.0));
        }, true));
    }
    // A short bright click for buttons.
    {
        Tone a;
        out.push_back(render("click", 0.05, [=](double t, double) mutable { return 0.8 * hit_envelope(t, 0.001, 0.008) * a.sine_at(2000.0); }));
    }
    // A creature's roar: a falling growl of saw and rough noise.
    {
        Tone a, wobble;
        Noise noise(7);
        LowPass lp(0.12);
        out.push_back(render("roar", 1.6, [=](double t, double len) mutable {
            const double pitch = 140.0 - 60.0 * t / len + 12.0 * wobble.sine_at(9.0);
            const double body = 0.6 * a.saw_at(pitch) + 0.5 * noise.next();
            return 0.9 * lp(body) * hit_envelope(t, 0.15, 0.7);
        }));
    }
    // A footstep: a thud of low noise.
    {
        Noise noise(11);
        LowPass lp(0.05);
        Tone a;
        out.push_back(render("step", 0.18, [=](double t, double) mutable {
            return (2.5 * lp(noise.next()) + 0.5 * a.sine_at(90.0)) * hit_envelope(t, 0.003, 0.04);
        }));
    }
    // Walking: two steps, a loop for walking animals and passengers.
    {
        Noise noise(13);
        LowPass lp(0.05);
        out.push_back(render("walk", 0.8, [=](double t, double) mutable {
            const double since = std::fmod(t, 0.4);
            return 2.5 * lp(noise.next()) * hit_envelope(since, 0.003, 0.05);
        }));
    }
    // An explosion: a burst of noise that darkens as it fades, with a low boom.
    {
        Noise noise(17);
        LowPass lp(0.3);
        Tone boom;
        out.push_back(render("explosion", 1.4, [=](double t, double) mutable {
            const double n = lp(noise.next());
            return (0.9 * n + 0.6 * boom.sine_at(50.0 - 20.0 * t)) * hit_envelope(t, 0.005, 0.35);
        }));
    }
    // A coin: two quick rising tones.
    {
        Tone a;
        out.push_back(render("coin", 0.35, [=](double t, double) mutable {
            const double hz = t < 0.08 ? 988.0 : 1319.0;
            return 0.5 * a.square_at(hz) * hit_envelope(t < 0.08 ? t : t - 0.08, 0.002, 0.1);
        }));
    }
    // A hit on a body: a short dull knock.
    {
        Noise noise(19);
        LowPass lp(0.15);
        Tone a;
        out.push_back(render("hit", 0.2, [=](double t, double) mutable {
            return (1.2 * lp(noise.next()) + 0.6 * a.sine_at(180.0 - 300.0 * t)) * hit_envelope(t, 0.002, 0.04);
        }));
    }
    // A creature's attack: a short snarl.
    {
        Tone a;
        Noise noise(23);
        LowPass lp(0.2);
        out.push_back(render("attack", 0.5, [=](double t, double) mutable {
            return 0.8 * lp(0.6 * a.saw_at(220.0 - 120.0 * t) + 0.5 * noise.next()) * hit_envelope(t, 0.03, 0.15);
        }));
    }
    // A death: a long falling moan.
    {
        Tone a, b;
        out.push_back(render("death", 1.2, [=](double t, double len) mutable {
            const double hz = 200.0 * std::exp(-1.2 * t);
            return 0.6 * (0.7 * a.saw_at(hz) + 0.3 * b.sine_at(hz * 1.5)) * (1.0 - t / len);
        }));
    }
    // A reload: two metallic clacks.
    {
        Noise noise(29);
        Tone ring;
        out.push_back(render("reload", 0.9, [=](double t, double) mutable {
            const double first = hit_envelope(t, 0.001, 0.02);
            const double second = t >= 0.55 ? hit_envelope(t - 0.55, 0.001, 0.03) : 0.0;
            return (0.6 * noise.next() + 0.5 * ring.sine_at(3100.0)) * (first + second);
        }));
    }
    // A rifle shot: a crack of noise over a short boom.
    {
        Noise noise(31);
        LowPass lp(0.5);
        Tone boom;
        out.push_back(render("shot", 0.5, [=](double t, double) mutable {
            return (lp(noise.next()) * hit_envelope(t, 0.001, 0.06) + 0.7 * boom.sine_at(70.0) * hit_envelope(t, 0.002, 0.12));
        }));
    }
    // Several kills at once: a rising arpeggio.
    {
        Tone a;
        out.push_back(render("multikill", 0.6, [=](double t, double) mutable {
            const int note = std::min(3, static_cast<int>(t / 0.15));
            const double hz = 523.25 * std::pow(2.0, (4.0 * note) / 12.0);
            return 0.45 * a.square_at(hz) * hit_envelope(t - 0.15 * note, 0.002, 0.08);
        }));
    }
    // A horn: two detuned squares, filtered.
    {
        Tone a, b;
        LowPass lp(0.2);
        out.push_back(render("horn", 0.6, [=](double, double) mutable { return 0.6 * lp(a.square_at(392.0) + b.square_at(396.0)) * 0.5; }));
    }
    // A splash into water: bright noise falling away.
    {
        Noise noise(37);
        LowPass lp(0.6);
        out.push_back(render("splash", 0.9, [=](double t, double) mutable { return 0.8 * lp(noise.next()) * hit_envelope(t, 0.02, 0.25); }));
    }
    // A tyre's skid, a loop: a squeal that wavers over rough noise; whole periods of the squeal
    // and its waver in one second, so the loop joins itself.
    {
        Tone squeal, waver;
        Noise noise(41);
        LowPass lp(0.35);
        out.push_back(render("skid", 1.0, [=](double, double) mutable {
            const double hz = 820.0 + 40.0 * waver.sine_at(6.0);
            return 0.45 * squeal.sine_at(hz) + 0.3 * lp(noise.next());
        }, true));
    }
    // A crash: a low thump, a crunch of noise and a short metallic ring.
    {
        Noise noise(43);
        LowPass lp(0.25);
        Tone thump, ring;
        out.push_back(render("impact", 0.6, [=](double t, double) mutable {
            const double body = 0.9 * thump.sine_at(70.0 - 30.0 * t) * hit_envelope(t, 0.002, 0.12);
            const double crunch = 1.1 * lp(noise.next()) * hit_envelope(t, 0.001, 0.07);
            return body + crunch + 0.25 * ring.sine_at(1450.0) * hit_envelope(t, 0.001, 0.09);
        }));
    }
    // The last seconds' tick: a short wooden knock.
    {
        Tone a, b;
        out.push_back(render("tick", 0.09, [=](double t, double) mutable {
            return 0.7 * (0.7 * a.sine_at(1250.0) + 0.3 * b.sine_at(2500.0)) * hit_envelope(t, 0.001, 0.015);
        }));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const rb::AudioClip& clip : clips()) {
        const std::vector<unsigned char> bytes = rb::encode_wav(clip);
        const std::filesystem::path file = dir / (clip.name + ".wav");
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot be written\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
