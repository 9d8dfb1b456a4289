#pragma once
// The sound clips of a scenes folder: every sounds/NAME.wav, read once with the scenes.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/wav.h"

namespace rb {

class ClipLibrary {
public:
    struct Fault {
        std::string file;  // relative to the scenes folder
        std::string message;
    };
    // Reads every .wav in `dir` (a missing folder holds no clips); files that cannot be read as
    // PCM 16-bit WAV are reported in `faults` and left out.
    void load(const std::filesystem::path& dir, std::vector<Fault>& faults);
    // Adds a clip made in code (tests).
    void add(AudioClip clip);

    const AudioClip* find(std::string_view name) const;
    // "(clips: a, b)" or "(there are no clips in sounds/)", for error messages.
    std::string known() const;

private:
    std::vector<std::unique_ptr<AudioClip>> clips_;  // by name
};

}  // namespace rb
