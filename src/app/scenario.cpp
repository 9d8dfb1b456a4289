/*
 * Turns scenario text into checked steps. parse_script cuts the text into lines, split_words cuts
 * a line into words, and check_step tests their number, form and range, so a malformed script
 * yields an error instead of steps. Two things carry over from line to line: the frame rate, which
 * bounds wait, and whether a scene has been opened, which decides what steps are allowed.
 * check_input puts a single step through the same rules, and quote_word writes a word in the
 * quoted form split_words reads.
 */
#include "app/scenario.h"

#include "engine/input.h"
#include "engine/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rb {

namespace {

// The number must end exactly where the word does, so "12x" fails, as do the empty word, a leading
// plus sign and a value too wide for long long.
bool is_int(const std::string& w) {
    long long v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    return ec == std::errc() && end == w.data() + w.size();
}

// Build indices, handler arguments and stored values are int32: a wider number is a typo, not
// another value.
bool is_int32(const std::string& w) {
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    return ec == std::errc() && end == w.data() + w.size();
}

bool is_number(const std::string& w) {
    double v = 0;
    auto [end, ec] = read_double(w.data(), w.data() + w.size(), v);
    return ec == std::errc() && end == w.data() + w.size() && std::isfinite(v);
}

// For words is_number has accepted: a failed read is not reported here.
double number(const std::string& w) {
    double v = 0;
    read_double(w.data(), w.data() + w.size(), v);
    return v;
}

// A number that becomes a float (positions, angles, axes, scales): one beyond float range has
// no float value.
bool is_float(const std::string& w) { return is_number(w) && std::fabs(number(w)) <= std::numeric_limits<float>::max(); }

// A frame rate whose frames last a finite time as floats.
bool is_frame_rate(const std::string& w) {
    if (!is_float(w)) return false;
    const float fps = static_cast<float>(number(w));
    // Tested after narrowing to float, because small rates fail only there: 1e-50 rounds to 0, and
    // 1e-39 is above 0 but its frame time, 1e39, overflows to infinity.
    return fps > 0.0f && std::isfinite(1.0f / fps);
}

// is_int refuses the empty word first, so w[0] exists. "-0" is refused along with the negative
// numbers.
bool is_count(const std::string& w) { return is_int(w) && w[0] != '-'; }

bool is_member(const std::string& w) {
    // Splits at the first dot and wants at least one character on each side: "Door.Open" passes,
    // ".Open" and "Door." do not.
    const auto dot = w.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < w.size();
}

bool is_on_off(const std::string& w) { return w == "on" || w == "off"; }
bool is_bool(const std::string& w) { return w == "true" || w == "false"; }

// Splits a line into words; false on an unterminated quote or a bad escape.
bool split_words(const std::string& line, std::vector<std::string>& words, std::string& problem) {
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank, so lines ending in CRLF give the same words.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // A # opens a comment at the start of the line's first word, or later when a blank or the
        // line's end follows it. In "click Row #2" the last word is "#2", while "click Row # 2"
        // ends after Row.
        if (line[i] == '#' && (words.empty() || i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t' || line[i + 1] == '\r'))
            return true;
        std::string word;
        // The closing quote ends the word without a blank after it, so "a"b gives two words. An
        // empty pair of quotes gives an empty word, which still counts as an argument.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i < line.size() && (line[i] == '"' || line[i] == '\\')) word += line[i++];
                    else {
                        problem = "only \\\" and \\\\ may follow a backslash";
                        return false;
                    }
                } else word += c;
            }
            if (!closed) {
                problem = "a quoted word is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Empty when the step is well formed, else what is wrong with it.
// `fps`: the frame rate the step will run at, as the script's earlier fps steps leave it.
std::string check_step(const std::vector<std::string>& w, double fps) {
    // The vector must hold at least the step's name. n counts the arguments after it, and the
    // tests below check that count first, so && keeps the later indices inside the vector.
    const std::string& step = w[0];
    const std::size_t n = w.size() - 1;
    auto args = [&](std::size_t count) { return n == count; };
    if (step == "fps") return args(1) && is_frame_rate(w[1]) ? "" : "fps takes a frame rate above 0 (up to float range)";
    if (step == "seed") return args(1) && is_count(w[1]) ? "" : "seed takes a whole number";
    if (step == "open") return args(1) && is_int32(w[1]) ? "" : "open takes a build index (int32)";
    if (step == "frames") return args(1) && is_count(w[1]) ? "" : "frames takes a number of frames";
    // The bound keeps the frame count within a signed 64-bit integer: at 60 frames per second, 2
    // seconds make 120 frames, while 1e18 seconds would make 6e19 and are refused.
    if (step == "wait")
        return args(1) && is_number(w[1]) && number(w[1]) >= 0 && number(w[1]) * fps < 0x1p63 ? ""
               : "wait takes seconds (>= 0), fewer than 2^63 frames at the frame rate";
    if (step == "click" || step == "activate" || step == "deactivate") return args(1) ? "" : step + " takes a PATH";
    if (step == "hold") return args(2) && (w[2] == "down" || w[2] == "up") ? "" : "hold takes PATH down|up";
    if (step == "steer") return args(2) && (w[2] == "up" || is_float(w[2])) ? "" : "steer takes PATH DEGREES|up";
    if (step == "hit") return args(1) || (args(2) && is_number(w[2])) ? "" : "hit takes PATH [AMOUNT]";
    if (step == "kill") return args(1) ? "" : "kill takes a PATH";
    if (step == "remove") return args(1) || (args(2) && is_number(w[2]) && std::stod(w[2]) >= 0) ? "" : "remove takes PATH [SECONDS]";
    if (step == "quit") return args(0) ? "" : "quit takes nothing";
    if (step == "call")
        return (args(2) || (args(3) && is_int32(w[3]))) && is_member(w[2]) ? "" : "call takes PATH TYPE.HANDLER [INT] (int32)";
    if (step == "set") return args(3) && is_member(w[2]) ? "" : "set takes PATH TYPE.FIELD VALUE";
    if (step == "move" || step == "turn")
        return args(4) && is_float(w[2]) && is_float(w[3]) && is_float(w[4]) ? "" : step + " takes PATH X Y Z (floats)";
    if (step == "timescale")
        return args(1) && is_float(w[1]) && number(w[1]) >= 0 ? "" : "timescale takes a scale (>= 0, a float)";
    if (step == "axis") return args(2) && is_float(w[2]) ? "" : "axis takes NAME VALUE (a float)";
    if (step == "key")
        return args(2) && key_named(w[1]) != Key::count && (w[2] == "down" || w[2] == "up")
                   ? ""
                   : "key takes back|fire|zoom|reload|crouch|pause|up|down|left|right|accept down|up";
    if (step == "press")
        return args(1) && is_int32(w[1]) && number(w[1]) > 0 ? "" : "press takes a key or pad button code (int32 > 0)";
    if (step == "pref") return args(3) && w[1] == "set" && is_int32(w[3]) ? "" : "pref takes set NAME INT (int32)";
    if (step == "ads") {
        // fill takes on|off alone or after a slot from 1 to 4, told apart by the count: "fill off"
        // has two arguments, "fill 3 off" has three.
        const bool ok = (args(1) && w[1] == "close") || (args(2) && w[1] == "cards" && w[2] == "on") || (args(2) && w[1] == "fill" && is_on_off(w[2])) ||
                        (args(3) && w[1] == "fill" && (w[2] == "1" || w[2] == "2" || w[2] == "3" || w[2] == "4") && is_on_off(w[3])) ||
                        (args(3) && w[1] == "video" && w[2] == "ready" && is_on_off(w[3])) ||
                        (args(3) && w[1] == "video" && w[2] == "result" &&
                         (w[3] == "finished" || w[3] == "skipped" || w[3] == "failed"));
        return ok ? "" : "ads takes close, cards on, fill on|off, fill SLOT on|off, video ready on|off or video result finished|skipped|failed";
    }
    if (step != "expect") return "unknown step \"" + step + "\"";
    if (n == 0) return "expect needs a kind";
    const std::string& kind = w[1];
    // m counts what follows the kind, so the last argument is w[m + 1]: "expect pref Coins 5" has
    // m = 2 and its value in w[3].
    const std::size_t m = n - 1;
    if (kind == "scene") return m == 1 && is_int32(w[2]) ? "" : "expect scene takes a build index (int32)";
    if (kind == "active" || kind == "exists") return m == 2 && is_bool(w[3]) ? "" : "expect " + kind + " takes PATH true|false";
    if (kind == "count") return m == 2 && is_count(w[3]) ? "" : "expect count takes PATH N";
    if (kind == "text") return m == 2 ? "" : "expect text takes PATH \"TEXT\"";
    // VALUE may be any word here; only the optional tolerance after it must be a number.
    if (kind == "field")
        return (m == 3 || (m == 4 && is_number(w[5]))) && is_member(w[3]) ? "" : "expect field takes PATH TYPE.FIELD VALUE [TOL]";
    if (kind == "pref") return m == 2 && (is_int32(w[3]) || w[3] == "none") ? "" : "expect pref takes NAME INT|none (int32)";
    if (kind == "position" || kind == "forward" || kind == "scale")
        return (m == 4 || (m == 5 && is_number(w[6]))) && is_float(w[3]) && is_float(w[4]) && is_float(w[5])
                   ? ""
                   : "expect " + kind + " takes PATH X Y Z [TOL] (floats)";
    if (kind == "material")
        return (m == 6 || (m == 7 && is_number(w[8]))) && is_number(w[4]) && is_number(w[5]) && is_number(w[6]) &&
                       is_number(w[7])
                   ? ""
                   : "expect material takes PATH NAME X Y Z W [TOL]";
    if (kind == "timescale" || kind == "volume") return m == 1 && is_number(w[2]) ? "" : "expect " + kind + " takes a number";
    if (kind == "event") return m == 1 ? "" : "expect event takes \"TEXT\"";
    if (kind == "focus") return m == 1 ? "" : "expect focus takes PATH or none";
    if (kind == "enabled") return m == 3 && is_bool(w[4]) ? "" : "expect enabled takes PATH TYPE true|false";
    if (kind == "anim") return m == 3 ? "" : "expect anim takes PATH state NAME or PATH PARAM VALUE";
    if (kind == "weapon") return m == 3 && is_bool(w[4]) ? "" : "expect weapon takes PATH STATE true|false";
    if (kind == "no") return m == 2 && w[2] == "event" ? "" : "expect no event takes \"TEXT\"";
    return "unknown expectation \"" + kind + "\"";
}

// Both callers let open through themselves before asking. expect is not in the list, so even
// "expect pref" has to come after the first open.
bool runs_before_open(const std::string& step) {
    return step == "seed" || step == "fps" || step == "pref" || step == "ads" || step == "timescale";
}

}  // namespace

// Quotes every word, so blanks, an empty word or a leading # come back as part of one word. Only
// the two characters special inside quotes get a backslash: a"b becomes "a\"b".
std::string quote_word(const std::string& word) {
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string check_input(const std::vector<std::string>& words, bool opened) {
    if (words.empty()) return "an empty step";
    const std::string& step = words[0];
    if (step == "expect" || step == "fps" || step == "frames" || step == "wait") return "\"" + step + "\" is not an input";
    // Only wait depends on the rate, and it was refused above, so the 60 does not affect the
    // result.
    if (std::string wrong = check_step(words, 60.0); !wrong.empty()) return wrong;
    if (!opened && step != "open" && !runs_before_open(step)) return "\"" + step + "\" cannot run before the first open";
    return "";
}

// Stops at the first bad line and returns its error alone, without the steps read before it. With
// `opened` true, steps that need a scene are accepted from the first line.
std::variant<Script, ScriptError> parse_script(const std::string& text, const std::string& file, bool opened) {
    Script script{file, {}};
    double fps = 60.0;  // as the runner starts
    std::size_t start = 0;
    int line_number = 0;
    // start equals the size for empty text or after a final newline; that gives one empty line,
    // which is skipped. After the last line start is past the size, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        std::vector<std::string> words;
        std::string problem;
        if (!split_words(line, words, problem)) return ScriptError{file + ":" + std::to_string(line_number) + ": " + problem};
        // Blank and comment lines are skipped only after being counted, so the numbers in messages
        // and steps match the text.
        if (words.empty()) continue;
        if (std::string wrong = check_step(words, fps); !wrong.empty())
            return ScriptError{file + ":" + std::to_string(line_number) + ": " + wrong};
        if (!opened && words[0] != "open" && !runs_before_open(words[0]))
            return ScriptError{file + ":" + std::to_string(line_number) + ": \"" + words[0] +
                               "\" cannot run before the first open"};
        if (words[0] == "open") opened = true;
        // Applies from the next line on, and must be read before the words are moved into the
        // step. Narrowed to float as in is_frame_rate, so later waits are bounded with the value
        // tested there.
        if (words[0] == "fps") fps = static_cast<float>(number(words[1]));
        script.steps.push_back({line_number, std::move(words)});
    }
    return script;
}

}  // namespace rb
