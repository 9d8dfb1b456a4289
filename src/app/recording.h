#pragma once
// A recording of one run: what it was made with (the version, the seed, hashes of the scenes
// and the settings), the stored values it started from, and per frame the real frame time, the
// inputs before it and, every second of game time, a digest of the state. Compact binary:
// equal frame times are kept as runs (a run of the previous time without it), numbers as
// variable-length integers, and every input word is written out once, then named by its
// number; ten minutes of play at 60 frames per second take a few kilobytes plus the inputs.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app/state_digest.h"

namespace rb {

struct Recording {
    struct FrameRun {
        std::uint64_t count = 0;
        float real_dt = 0.0f;  // [s]
    };
    struct Input {
        std::uint64_t frame = 0;  // frames run before it
        std::vector<std::string> words;
    };
    struct Checkpoint {
        std::uint64_t frame = 0;  // taken after this many frames
        StateDigest digest;
    };

    std::string version;
    std::uint64_t seed = 1;
    std::uint64_t scenes_hash = 0;
    std::uint64_t settings_hash = 0;
    std::vector<std::pair<std::string, std::int32_t>> stored;  // at the start, sorted by key
    std::vector<FrameRun> frames;
    std::vector<Input> inputs;
    std::vector<Checkpoint> checkpoints;

    // Frames past the last checkpoint a replay runs, beyond the longest stretch between two
    // checkpoints (a crash report's recording ends with frames no checkpoint covers).
    static constexpr std::uint64_t unchecked_frames = 3600;
    // The largest recording file read [bytes].
    static constexpr std::uint64_t max_file_size = 256ull << 20;

    std::uint64_t frame_count() const;
    // The frames a replay runs: up to the last checkpoint and then at most as many as the
    // longest stretch before it (at least unchecked_frames), so frames no checkpoint can
    // judge do not run for hours.
    std::uint64_t replayed_frames() const;
    // The inputs up to frame `end` as a scenario, with the frames between them.
    std::string script(std::uint64_t end) const;

    std::string encode() const;
    // The message says what is wrong with the bytes; nothing in them is trusted. Every input
    // must be a step that acts on the game (see check_input).
    static std::variant<Recording, std::string> decode(const std::string& bytes);
    // Reads and decodes a regular file of at most max_file_size bytes; the message says why not
    // ("cannot be read: ..." when the file cannot be, else what decode() says).
    static std::variant<Recording, std::string> read_file(const std::string& path);
};

// Writers of the encoding, shared by Recording::encode and the recorder that writes as it goes.
namespace recording_format {
inline constexpr char magic[] = "RBREC1\n";
inline constexpr std::size_t magic_size = sizeof magic - 1;
enum Tag : char { frames_tag = 'F', same_frames_tag = 'f', input_tag = 'I', checkpoint_tag = 'H' };

// The words an encoding has written out so far, by number.
class Words {
public:
    // Its number, and whether it is new (and must follow as text).
    std::pair<std::uint64_t, bool> number(const std::string& word);

private:
    std::unordered_map<std::string, std::uint64_t> numbers_;
};
void put_varint(std::string& out, std::uint64_t value);
void put_text(std::string& out, const std::string& text);
void put_u64(std::string& out, std::uint64_t value);
void put_header(std::string& out, const Recording& header_and_stored);
// `previous` is the frame time of the last run written (none: NaN).
void put_frames(std::string& out, const Recording::FrameRun& run, float previous);
void put_input(std::string& out, const std::vector<std::string>& words, Words& written);
void put_checkpoint(std::string& out, const Recording::Checkpoint& checkpoint);
// Async-signal-safe: a frame run into a fixed buffer of at least 16 bytes; returns its length.
std::size_t frames_into(char* out, std::uint64_t count, float real_dt, float previous);
}  // namespace recording_format

// Content hashes of what a recording was made with: every file under the scenes folder (by
// relative path and bytes), and the settings file's bytes. 0 when unreadable.
std::uint64_t hash_scenes_folder(const std::string& dir);
std::uint64_t hash_file(const std::string& path);

}  // namespace rb
