#include "app/recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/game.h"

namespace rb {

using namespace recording_format;

namespace {
// Room for about ten minutes of inputs and checkpoints before the buffer first grows.
constexpr std::size_t initial_capacity = 64 * 1024;

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

Recorder::Recorder(Recording header) : header_(std::move(header)) { bytes_.reserve(initial_capacity); }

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
    put_checkpoint(bytes_, {frame_, StateDigest::of(*game_)});
    checkpoint_frame_ = frame_;
}

void Recorder::write_to(int fd) const {
    auto write_all = [fd](const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0) return;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    };
    write_all(bytes_.data(), bytes_.size());
    if (run_count_ > 0) {
        char run[16];
        write_all(run, frames_into(run, run_count_, run_dt_, written_dt_));
    }
}

}  // namespace rb
