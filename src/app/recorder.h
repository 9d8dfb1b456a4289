#pragma once
// Records a run as it goes (the headless runner's and the desktop game's): the encoded
// recording grows with each input, frame and checkpoint, so it can be written at any moment,
// a crash included. A frame costs a comparison and a count; a checkpoint (every second of game
// time) a walk over the scene.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/recording.h"
#include "app/run_listener.h"

namespace rb {

class Recorder : public RunListener {
public:
    // Version, seed and the content hashes; the stored values are read when the run starts.
    explicit Recorder(Recording header);
    // The header of a run of this build with the seed, the scenes folder and the settings file.
    static Recording header_for(std::uint64_t seed, const std::string& scenes_dir, const std::string& settings_file);

    void started(Game& game) override;
    void acted(const std::vector<std::string>& words) override;
    void framed(float real_dt) override;
    void finished() override;

    // The recording so far; complete after finished().
    const std::string& bytes() const { return bytes_; }
    // Writes the recording (after finished()) to `file`; false when it cannot be written.
    bool write_file(const std::string& file) const;
    // Async-signal-safe: writes the recording so far, the frames not yet flushed included, to
    // a file descriptor. For the crash report; false when not all of it was written (errno
    // says why).
    bool write_to(int fd) const;

    // The second of game time a checkpoint is due in: a checkpoint is taken after every frame
    // that ends in a new second. Shared with the replay, which must check at the same frames.
    static std::int64_t second_of(double time) { return std::isfinite(time) ? static_cast<std::int64_t>(std::floor(time)) : 0; }

private:
    void flush_frames();
    void checkpoint();

    Recording header_;
    std::string bytes_;
    Game* game_ = nullptr;
    std::uint64_t frame_ = 0;
    recording_format::Words words_;
    std::uint64_t run_count_ = 0;
    float run_dt_ = 0.0f;
    float written_dt_ = std::numeric_limits<float>::quiet_NaN();  // of the last run written
    std::int64_t second_ = 0;
    std::uint64_t checkpoint_frame_ = UINT64_MAX;
    StateDigest::Memo memo_;
};

}  // namespace rb
