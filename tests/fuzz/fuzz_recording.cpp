// Fuzz target: a recording, as `roadbound replay` reads it before anything runs. A recording
// that decodes replays as a script that reads back without an error, and encodes to bytes that
// decode to the same recording.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "app/recording.h"
#include "app/scenario.h"

namespace {

// Aborting is how a broken rule reaches libFuzzer, which keeps the input as a crash; returning
// from the target would count as a pass.
[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// The list sizes are compared before the loops, so indexing b with a's positions stays in range.
bool same(const rb::Recording& a, const rb::Recording& b) {
    if (a.version != b.version || a.seed != b.seed || a.scenes_hash != b.scenes_hash || a.settings_hash != b.settings_hash ||
        a.stored != b.stored || a.frame_count() != b.frame_count() || a.inputs.size() != b.inputs.size() ||
        a.checkpoints.size() != b.checkpoints.size())
        return false;
    for (std::size_t i = 0; i < a.inputs.size(); ++i)
        if (a.inputs[i].frame != b.inputs[i].frame || a.inputs[i].words != b.inputs[i].words) return false;
    // Checkpoints must match in order, by frame and by every part of the digest.
    for (std::size_t i = 0; i < a.checkpoints.size(); ++i)
        if (a.checkpoints[i].frame != b.checkpoints[i].frame || a.checkpoints[i].digest.parts != b.checkpoints[i].digest.parts)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps zero bytes inside the input, where a C string would stop at the
    // first one.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto read = rb::Recording::decode(bytes);
    // decode gives either a recording or a string with the reason for refusal. A refused input
    // passes as long as that string is not empty.
    if (const auto* bad = std::get_if<std::string>(&read)) {
        if (bad->empty()) fault("a refusal without a reason");
        return 0;
    }
    const rb::Recording& recording = std::get<rb::Recording>(read);
    // Checked before the script is made, because the script is asked for exactly this many frames.
    if (recording.replayed_frames() > recording.frame_count()) fault("more frames replayed than recorded");
    const auto script = rb::parse_script(recording.script(recording.replayed_frames()), "replay");
    if (const auto* bad = std::get_if<rb::ScriptError>(&script)) {
        std::fprintf(stderr, "fuzz: a decoded recording replays as a script with an error: %s\n", bad->message.c_str());
        std::abort();
    }
    // The round trip compares recordings, not bytes, so an input that encodes back to different
    // bytes still passes if both decode alike.
    const auto again = rb::Recording::decode(recording.encode());
    // The alternative is tested first, so std::get cannot throw when the second decode is refused.
    if (!std::holds_alternative<rb::Recording>(again) || !same(recording, std::get<rb::Recording>(again)))
        fault("a decoded recording does not encode to the same recording");
    return 0;
}
