/*
 * Replays a recording through the headless runner and judges it while it runs. run_replay refuses
 * a recording whose version or hashes do not match, turns its inputs back into script text and
 * gives run_sim a ReplayCheck as listener. ReplayCheck supplies the recorded frame times, counts
 * frames and compares digests whenever the game clock enters another second. The first mismatch is
 * kept as text, which stops the run and decides the exit code.
 */
#include "app/replay.h"

#include <iostream>
#include <optional>

#include "app/recorder.h"
#include "app/recording.h"
#include "app/scenario.h"
#include "app/sim_runner.h"
#include "engine/game.h"

namespace rb {

namespace {

// started() must come before the other calls that read the game, since it sets the pointer they
// use. The recording is held by reference and must outlive the check.
class ReplayCheck : public RunListener {
public:
    explicit ReplayCheck(const Recording& recording) : recording_(recording) {}

    void started(Game& game) override {
        game_ = &game;
        for (const auto& [key, value] : recording_.stored) game.prefs().set_int(key, value);
        second_ = Recorder::second_of(game.clock().time());
    }
    void acted(const std::vector<std::string>&) override {}
    float frame_time(float planned) override {
        // A loop, so that runs with a count of 0 are skipped too. Runs of 2 frames at 0.016 and 1
        // at 0.033 give 0.016, 0.016, 0.033, then the planned time.
        while (run_ < recording_.frames.size() && used_ == recording_.frames[run_].count) {
            ++run_;
            used_ = 0;
        }
        if (run_ == recording_.frames.size()) return planned;
        ++used_;
        return recording_.frames[run_].real_dt;
    }
    void framed(float) override {
        ++frame_;
        const std::int64_t second = Recorder::second_of(game_->clock().time());
        if (second != second_) {
            second_ = second;
            compare();
        }
    }
    void finished() override {
        // The last frame is compared as well, unless it crossed a second and was compared already.
        // Checkpoints left unmatched after that mean the recording ran longer.
        if (checked_frame_ != frame_) compare();
        if (!divergence_ && next_ < recording_.checkpoints.size())
            diverge(std::min(frame_, recording_.checkpoints[next_].frame), "the run ended early");
    }

    // The first divergence ends the replay: what follows it cannot be compared.
    bool stopped() const override { return divergence_.has_value(); }

    const std::optional<std::string>& divergence() const { return divergence_; }
    std::size_t checked() const { return next_; }

private:
    void compare() {
        checked_frame_ = frame_;
        if (divergence_) return;
        if (next_ == recording_.checkpoints.size()) return diverge(frame_, "the run goes on past the recording");
        const Recording::Checkpoint& want = recording_.checkpoints[next_];
        // Checkpoints are matched in order and must fall on the same frame. With one recorded at
        // frame 120 and this run changing second at 118, the report names 118, the earlier, and no
        // digest is taken.
        if (want.frame != frame_)
            return diverge(std::min(want.frame, frame_), std::string(StateDigest::part_names[4]) + " differs");
        const StateDigest got = StateDigest::of(*game_, memo_);
        for (std::size_t i = 0; i < StateDigest::part_count; ++i)
            if (got.parts[i] != want.digest.parts[i]) return diverge(frame_, std::string(StateDigest::part_names[i]) + " differ");
        last_identical_ = frame_;
        ++next_;
    }
    void diverge(std::uint64_t frame, std::string what) {
        divergence_ = "replay: diverged at frame " + std::to_string(frame) + ": " + what + " (identical at frame " +
                      std::to_string(last_identical_) + ")";
    }

    const Recording& recording_;
    Game* game_ = nullptr;
    std::size_t run_ = 0;
    std::uint64_t used_ = 0;
    std::uint64_t frame_ = 0;
    // Starts at a number no frame count reaches, so a run of zero frames is still compared in
    // finished().
    std::uint64_t checked_frame_ = UINT64_MAX;
    std::uint64_t last_identical_ = 0;
    std::int64_t second_ = 0;
    // Both the index of the next checkpoint and the number matched so far.
    std::size_t next_ = 0;
    std::optional<std::string> divergence_;
    StateDigest::Memo memo_;
};

}  // namespace

int run_replay(const ReplayOptions& options, std::ostream& out, std::ostream& err) {
    const std::string& file = options.file;
    auto decoded = Recording::read_file(file);
    if (auto* bad = std::get_if<std::string>(&decoded)) {
        const bool unread = bad->rfind("cannot be read", 0) == 0 || *bad == "not a recording";
        err << "replay: " << file << ": " << (unread ? "" : "a damaged recording: ") << *bad << '\n';
        return 2;
    }
    const Recording& recording = std::get<Recording>(decoded);
    // Comes before the version and hash checks, so a recording made by another version can still
    // be listed. The seed line parses as a comment, and pref steps may precede the first open.
    if (options.steps) {
        out << "# seed " << recording.seed << ", recorded by roadbound " << recording.version << '\n';
        for (const auto& [key, value] : recording.stored) out << "pref set " << quote_word("key:" + key) << ' ' << value << '\n';
        out << recording.script(recording.frame_count());
        return 0;
    }
    if (recording.version != ROADBOUND_VERSION) {
        err << "replay: " << file << " was recorded by roadbound " << recording.version << ", this is roadbound "
            << ROADBOUND_VERSION << '\n';
        return 2;
    }
    if (recording.scenes_hash != hash_scenes_folder(options.scenes_dir)) {
        err << "replay: " << file << " was recorded with other scenes than " << options.scenes_dir << '\n';
        return 2;
    }
    if (recording.settings_hash != hash_file(options.settings_file)) {
        err << "replay: " << file << " was recorded with other settings than " << options.settings_file << '\n';
        return 2;
    }
    ReplayCheck check(recording);
    SimOptions sim;
    sim.script_file = file;
    sim.script_text = recording.script(recording.replayed_frames());
    sim.scenes_dir = options.scenes_dir;
    sim.settings_file = options.settings_file;
    sim.seed = recording.seed;
    sim.quiet = true;
    sim.listener = &check;
    std::ostream transcript(nullptr);
    const int ran = run_sim(sim, transcript, err);
    if (ran == 2) return 2;
    if (check.divergence()) {
        out << *check.divergence() << '\n';
        return 1;
    }
    out << "replay: identical\n";
    return 0;
}

}  // namespace rb
