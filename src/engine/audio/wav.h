#pragma once
// WAV files: PCM, 16-bit, mono or stereo. Read into memory by the engine; the desktop mixer
// plays the samples, so nothing here knows a sound device.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace rb {

struct AudioClip {
    std::string name;  // the file name without ".wav"
    int sample_rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved by channel

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    // [s] at pitch 1
    double length() const { return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0; }
};

// Reads the bytes of a WAV file into `clip`; on failure returns false and says why in `problem`
// (the clip is left empty).
bool parse_wav(std::span<const unsigned char> bytes, AudioClip& clip, std::string& problem);
// A regular file of at most AssetFiles::max_clip_bytes.
bool read_wav(const std::filesystem::path& file, AudioClip& clip, std::string& problem);

// The bytes of a PCM 16-bit WAV file holding `clip`.
std::vector<unsigned char> encode_wav(const AudioClip& clip);

}  // namespace rb
