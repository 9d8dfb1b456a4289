/*
 * Converts a recording between its fields and a compact byte stream, and turns its inputs back
 * into script text. After the header the stream is a sequence of tagged records: frame runs,
 * inputs and checkpoints. An input carries no frame number; its place among the runs gives it, so
 * the order of records matters. Writer and reader must also keep two things in step: the numbers
 * given to words at their first use, and the time of the last run, which a following run may leave
 * out. Decoding checks each record as it reads and gives back either a recording or a message.
 */
#include "app/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "app/scenario.h"

namespace rb {

namespace fs = std::filesystem;

namespace recording_format {

// Writes seven bits per byte, lowest first, with the top bit set on each byte but the last: 300
// becomes 0xAC 0x02. Zero still takes one byte.
void put_varint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

void put_text(std::string& out, const std::string& text) {
    put_varint(out, text.size());
    out += text;
}

// Lowest byte first by shifting, so the bytes come out the same whatever the byte order of the
// machine.
void put_u64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

void put_header(std::string& out, const Recording& r) {
    out.append(magic, magic_size);
    put_text(out, r.version);
    put_u64(out, r.seed);
    put_u64(out, r.scenes_hash);
    put_u64(out, r.settings_hash);
    put_varint(out, r.stored.size());
    for (const auto& [key, value] : r.stored) {
        put_text(out, key);
        // Zigzag, so small negative values stay short.
        const auto bits = static_cast<std::uint32_t>(value);
        // -1 becomes 1, 1 becomes 2 and -2 becomes 3. The shift is done on the unsigned bits and
        // cut to 32, which keeps the result within the limit decode() sets.
        put_varint(out, static_cast<std::uint32_t>(bits << 1) ^ (value < 0 ? 0xffffffffu : 0u));
    }
}

// A new word gets the count of words before it as its number, starting at 0. For a known word
// emplace changes nothing and the old number comes back with false.
std::pair<std::uint64_t, bool> Words::number(const std::string& word) {
    const auto [at, added] = numbers_.emplace(word, numbers_.size());
    return {at->second, added};
}

// Writes at most 15 bytes to `out`, without a terminator, and returns how many; the caller
// provides the room. It works only on that buffer and never grows a string, which lets
// Recorder::write_to() use it. The time is left out when its bits equal those of `previous`;
// callers start with a NaN there, so a first run with an ordinary time spells it out.
std::size_t frames_into(char* out, std::uint64_t count, float real_dt, float previous) {
    std::size_t n = 0;
    const bool same = std::memcmp(&real_dt, &previous, sizeof real_dt) == 0;
    out[n++] = same ? same_frames_tag : frames_tag;
    while (count >= 0x80) {
        out[n++] = static_cast<char>((count & 0x7f) | 0x80);
        count >>= 7;
    }
    out[n++] = static_cast<char>(count);
    if (same) return n;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &real_dt, sizeof bits);
    for (int i = 0; i < 4; ++i) out[n++] = static_cast<char>((bits >> (8 * i)) & 0xff);
    return n;
}

void put_frames(std::string& out, const Recording::FrameRun& run, float previous) {
    char buffer[16];
    out.append(buffer, frames_into(buffer, run.count, run.real_dt, previous));
}

void put_input(std::string& out, const std::vector<std::string>& words, Words& written) {
    out += input_tag;
    put_varint(out, words.size());
    for (const std::string& w : words) {
        const auto [number, added] = written.number(w);
        put_varint(out, number);
        // The text follows its number only at the first use. Inputs "a b" and "b a" into a fresh
        // table give 0 a 1 b, then just 1 0.
        if (added) put_text(out, w);
    }
}

void put_checkpoint(std::string& out, const Recording::Checkpoint& checkpoint) {
    // Built on the stack and appended once rather than byte by byte.
    char record[1 + 10 + 8 * StateDigest::part_count];
    std::size_t n = 0;
    record[n++] = checkpoint_tag;
    // The same encoding as put_varint(), written in place; a 64-bit frame number needs at most the
    // 10 bytes reserved for it.
    for (std::uint64_t frame = checkpoint.frame;; frame >>= 7) {
        if (frame < 0x80) {
            record[n++] = static_cast<char>(frame);
            break;
        }
        record[n++] = static_cast<char>((frame & 0x7f) | 0x80);
    }
    for (const std::uint64_t part : checkpoint.digest.parts)
        for (int i = 0; i < 8; ++i) record[n++] = static_cast<char>((part >> (8 * i)) & 0xff);
    out.append(record, n);
}

}  // namespace recording_format

namespace {

using namespace recording_format;

// Bounds on what a recording may hold, so a damaged file cannot ask for absurd work.
constexpr std::size_t max_text = 4096;
constexpr std::size_t max_words = 64;
constexpr std::size_t max_stored = 100000;
constexpr std::size_t max_distinct_words = 1 << 20;
constexpr std::uint64_t max_frames = 100'000'000;  // about 19 days at 60 frames per second
constexpr float max_frame_time = 3600.0f;

// A cursor over the encoded bytes. Each read returns false when the bytes run out or break a
// limit, and at_ never passes the end. It holds a reference, so the string must outlive it.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool done() const { return at_ == bytes_.size(); }
    std::size_t at() const { return at_; }
    bool byte(char& out) {
        if (at_ >= bytes_.size()) return false;
        out = bytes_[at_++];
        return true;
    }
    bool varint(std::uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            char c = 0;
            if (!byte(c)) return false;
            const auto b = static_cast<unsigned char>(c);
            out |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            // The tenth byte is shifted by 63 and has room for a single bit, so a value above 1
            // there would overflow and is refused.
            if ((b & 0x80) == 0) return shift < 63 || b <= 1;
        }
        return false;
    }
    bool u64(std::uint64_t& out) {
        if (bytes_.size() - at_ < 8) return false;
        out = 0;
        for (int i = 0; i < 8; ++i) out |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_++])) << (8 * i);
        return true;
    }
    bool text(std::string& out) {
        std::uint64_t size = 0;
        // The size is compared with what is left rather than added to at_, since a huge size could
        // wrap the sum and pass.
        if (!varint(size) || size > max_text || size > bytes_.size() - at_) return false;
        out.assign(bytes_, at_, size);
        at_ += size;
        return true;
    }
    bool f32(float& out) {
        if (bytes_.size() - at_ < 4) return false;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_++])) << (8 * i);
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// A word becomes part of a one-line step when replayed: no line breaks or other controls.
bool plain_word(const std::string& word) {
    // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would
    // otherwise be negative and count as controls.
    return std::none_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

std::uint64_t Recording::frame_count() const {
    std::uint64_t n = 0;
    for (const FrameRun& run : frames) n += run.count;
    return n;
}

// Limits the stretch after the last checkpoint to the longest gap seen between checkpoints, or
// unchecked_frames if that is larger. With the last checkpoint at 120 and a longest gap of 90, a
// total of 200 is kept whole, while a total of 500 is cut to 210.
std::uint64_t Recording::replayed_frames() const {
    std::uint64_t last = 0;
    std::uint64_t longest = unchecked_frames;
    for (const Checkpoint& c : checkpoints) {
        // Needs checkpoints in ascending order, or the unsigned difference wraps; decode() ensures
        // it by matching each one to the running frame count.
        longest = std::max(longest, c.frame - last);
        last = c.frame;
    }
    const std::uint64_t total = frame_count();
    return total - last <= longest ? total : last + longest;
}

// Inputs at frames 0 and 30 with an end of 100 give the first input, "frames 30", the second input
// and "frames 70". An input exactly at `end` is included. The inputs must be sorted by frame, as
// the loop stops at the first later one.
std::string Recording::script(std::uint64_t end) const {
    std::string text = "# the inputs of a recording\n";
    std::uint64_t frame = 0;
    auto frames_until = [&](std::uint64_t target) {
        if (target > frame) text += "frames " + std::to_string(target - frame) + '\n';
        frame = target;
    };
    for (const Input& input : inputs) {
        if (input.frame > end) break;
        frames_until(input.frame);
        for (std::size_t i = 0; i < input.words.size(); ++i) text += (i ? " " : "") + quote_word(input.words[i]);
        text += '\n';
    }
    frames_until(end);
    return text;
}

std::variant<Recording, std::string> Recording::read_file(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer. The kind and size
    // are then checked on the open descriptor, so they belong to the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot be read (" + std::generic_category().message(errno) + ")";
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0) problem = "cannot be read (" + std::generic_category().message(errno) + ")";
    else if (S_ISDIR(st.st_mode)) problem = "cannot be read: it is a folder, not a recording";
    else if (!S_ISREG(st.st_mode)) problem = "cannot be read: not a regular file";
    else if (static_cast<std::uint64_t>(st.st_size) > max_file_size)
        problem = "cannot be read: " + std::to_string(st.st_size) + " bytes, more than a recording holds (" +
                  std::to_string(max_file_size) + ")";
    std::string bytes;
    if (problem.empty()) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problem = "cannot be read (" + std::generic_category().message(errno) + ")";
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // The file may have shrunk since fstat; only the bytes that arrived are kept, and decode()
        // judges whether they are enough.
        bytes.resize(got);
    }
    ::close(fd);
    if (!problem.empty()) return problem;
    return decode(bytes);
}

// Expects inputs and checkpoints sorted by frame, since each list is walked once with an index.
std::string Recording::encode() const {
    std::string out;
    put_header(out, *this);
    // Interleaved by frame: inputs before the frame they precede, checkpoints after theirs.
    std::size_t input = 0;
    std::size_t checkpoint = 0;
    std::uint64_t frame = 0;
    Words written;
    float previous = std::numeric_limits<float>::quiet_NaN();
    // On the same frame the checkpoint goes first: it describes the state the frame ended in,
    // before the inputs that follow.
    auto flush_at = [&](std::uint64_t upto) {
        while (checkpoint < checkpoints.size() && checkpoints[checkpoint].frame == upto) put_checkpoint(out, checkpoints[checkpoint++]);
        while (input < inputs.size() && inputs[input].frame == upto) put_input(out, inputs[input++].words, written);
    };
    // Inputs ahead of the first frame must precede every run, because decode() refuses frames
    // before an "open".
    flush_at(0);
    for (const FrameRun& run : frames) {
        std::uint64_t left = run.count;
        while (left > 0) {
            // A run is cut where an input or a checkpoint falls inside it.
            std::uint64_t next = frame + left;
            // A run of 100 frames with an input at frame 40 is written as 40 frames, the input and
            // 60 frames. The second piece repeats the time, so it takes the short form.
            if (input < inputs.size() && inputs[input].frame > frame) next = std::min(next, inputs[input].frame);
            if (checkpoint < checkpoints.size() && checkpoints[checkpoint].frame > frame) next = std::min(next, checkpoints[checkpoint].frame);
            put_frames(out, {next - frame, run.real_dt}, previous);
            previous = run.real_dt;
            left -= next - frame;
            frame = next;
            flush_at(frame);
        }
    }
    return out;
}

std::variant<Recording, std::string> Recording::decode(const std::string& bytes) {
    if (bytes.compare(0, magic_size, magic) != 0) return std::string("not a recording");
    Reader in(bytes);
    for (std::size_t i = 0; i < magic_size; ++i) {
        char c = 0;
        in.byte(c);
    }
    Recording r;
    // The position is where reading stopped, not where the damaged record began.
    auto bad = [&in](const char* what) { return std::string(what) + " at byte " + std::to_string(in.at()); };
    std::uint64_t stored = 0;
    if (!in.text(r.version) || !in.u64(r.seed) || !in.u64(r.scenes_hash) || !in.u64(r.settings_hash) ||
        !in.varint(stored) || stored > max_stored)
        return bad("a damaged header");
    for (std::uint64_t i = 0; i < stored; ++i) {
        std::string key;
        std::uint64_t zigzag = 0;
        if (!in.text(key) || !in.varint(zigzag) || zigzag > 0xffffffffull) return bad("a damaged stored value");
        // Undoes the zigzag: the lowest bit picks whether the rest is flipped, so 3 gives 1 with
        // its bits inverted, which is -2.
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>((zigzag >> 1) ^ (0u - (zigzag & 1))));
        r.stored.emplace_back(std::move(key), value);
    }
    std::uint64_t frame = 0;
    std::vector<std::string> words;
    bool opened = false;
    while (!in.done()) {
        char tag = 0;
        in.byte(tag);
        if (tag == frames_tag || tag == same_frames_tag) {
            FrameRun run;
            if (!in.varint(run.count)) return bad("a damaged frame run");
            if (tag == same_frames_tag) {
                if (r.frames.empty()) return bad("a frame run without a time");
                run.real_dt = r.frames.back().real_dt;
            } else if (!in.f32(run.real_dt)) {
                return bad("a damaged frame run");
            }
            // `frame` never exceeds max_frames, so the subtraction cannot wrap, and a huge count
            // is refused before it is added.
            if (run.count == 0 || run.count > max_frames - frame) return bad("too many frames");
            // Every run opens a scene before its first frame.
            if (!opened) return bad("frames before the first open");
            if (!std::isfinite(run.real_dt) || run.real_dt < 0.0f || run.real_dt > max_frame_time)
                return bad("a frame time out of range");
            frame += run.count;
            r.frames.push_back(run);
        } else if (tag == input_tag) {
            std::uint64_t count = 0;
            if (!in.varint(count) || count == 0 || count > max_words) return bad("a damaged input");
            // The frames decoded so far give the input its place: it comes before the frame with
            // that index.
            Input input{frame, {}};
            for (std::uint64_t i = 0; i < count; ++i) {
                std::uint64_t number = 0;
                if (!in.varint(number) || number > words.size()) return bad("a damaged input");
                // A number equal to the table's size announces a new word whose text follows; a
                // smaller one refers back, and a larger one was refused above.
                if (number == words.size()) {
                    std::string word;
                    if (!in.text(word) || word.empty() || !plain_word(word) || words.size() == max_distinct_words)
                        return bad("a damaged input");
                    words.push_back(std::move(word));
                }
                input.words.push_back(words[number]);
            }
            // Replayed as a script step: one that is not an input, or not well formed, would
            // be reported as a fault of a script the user never saw.
            if (const std::string wrong = check_input(input.words, opened); !wrong.empty())
                return bad(("an input that is not a step (" + wrong + ")").c_str());
            // Set only after the check, so check_input() sees whether a scene was open before this
            // input.
            opened = opened || input.words[0] == "open";
            r.inputs.push_back(std::move(input));
        } else if (tag == checkpoint_tag) {
            Checkpoint c;
            // The stored frame number repeats what the runs already add up to, so a mismatch shows
            // that records were lost or changed.
            if (!in.varint(c.frame) || c.frame != frame) return bad("a damaged checkpoint");
            for (std::uint64_t& part : c.digest.parts)
                if (!in.u64(part)) return bad("a damaged checkpoint");
            r.checkpoints.push_back(c);
        } else {
            return bad("an unknown record");
        }
    }
    return r;
}

// Returns 0 for a file that cannot be opened, instead of reporting an error.
std::uint64_t hash_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Hash64 hash;
    hash.add(bytes);
    return hash.value();
}

// Hashes each file's relative path along with its contents, so a rename changes the result but
// moving the whole folder does not. A folder that is absent or has no files gives 0.
std::uint64_t hash_scenes_folder(const std::string& dir) {
    std::error_code ec;
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), dir, ec).generic_string());
    if (files.empty()) return 0;
    // Directory iteration has no fixed order; without the sort the same folder could hash
    // differently from one machine to another.
    std::sort(files.begin(), files.end());
    Hash64 hash;
    for (const std::string& file : files) {
        hash.add(file);
        hash.add_number(hash_file((fs::path(dir) / file).string()));
    }
    return hash.value();
}

}  // namespace rb
