/*
 * Turns a run's callbacks into the encoded recording as they arrive. started() writes the header;
 * framed() only counts frames while their time stays the same; a change of time, an input or a
 * checkpoint first writes that pending run, so the records keep the order of play. started() must
 * come before framed() and finished(), which use the game it stores.
 */
#include "app/recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/game.h"

namespace rb {

using namespace recording_format;

namespace {
// Room for about ten minutes of inputs and checkpoints before the buffer first grows.
constexpr std::size_t initial_capacity = 64 * 1024;

// Compares bits rather than values, so 0.0 and -0.0 start separate runs and a NaN matches itself.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

Recorder::Recorder(Recording header) : header_(std::move(header)) { bytes_.reserve(initial_capacity); }

Recording Recorder::header_for(std::uint64_t seed, const std::string& scenes_dir, const std::string& settings_file) {
    Recording header;
    header.version = ROADBOUND_VERSION;
    header.seed = seed;
    header.scenes_hash = hash_scenes_folder(scenes_dir);
    header.settings_hash = hash_file(settings_file);
    return header;
}

bool Recorder::write_file(const std::string& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    out.close();
    return static_cast<bool>(out);
}

void Recorder::started(Game& game) {
    game_ = &game;
    header_.stored.assign(game.prefs().values().begin(), game.prefs().values().end());
    std::sort(header_.stored.begin(), header_.stored.end());
    bytes_.clear();
    put_header(bytes_, header_);
    second_ = second_of(game.clock().time());
}

void Recorder::acted(const std::vector<std::string>& words) {
    flush_frames();
    put_input(bytes_, words, words_);
}

void Recorder::framed(float real_dt) {
    ++frame_;
    // The old run has to go out before run_dt_ changes, because flush_frames() writes run_dt_ as
    // its time.
    if (run_count_ > 0 && !same_bits(real_dt, run_dt_)) flush_frames();
    run_dt_ = real_dt;
    ++run_count_;
    const std::int64_t second = second_of(game_->clock().time());
    if (second != second_) {
        second_ = second;
        checkpoint();
    }
}

void Recorder::finished() {
    // Skipped when the last frame already took a checkpoint; a run without frames still gets one,
    // since checkpoint_frame_ starts at UINT64_MAX.
    if (checkpoint_frame_ != frame_) checkpoint();
    flush_frames();
}

void Recorder::flush_frames() {
    if (run_count_ == 0) return;
    put_frames(bytes_, {run_count_, run_dt_}, written_dt_);
    written_dt_ = run_dt_;
    run_count_ = 0;
}

void Recorder::checkpoint() {
    flush_frames();
    put_checkpoint(bytes_, {frame_, StateDigest::of(*game_, memo_)});
    checkpoint_frame_ = frame_;
}

bool Recorder::write_to(int fd) const {
    auto write_all = [fd](const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    };
    if (!write_all(bytes_.data(), bytes_.size())) return false;
    if (run_count_ == 0) return true;
    // A tag, at most 10 bytes of count and 4 of time make 15 bytes. The pending run stays counted,
    // so a later flush still writes it.
    char run[16];
    return write_all(run, frames_into(run, run_count_, run_dt_, written_dt_));
}

}  // namespace rb
