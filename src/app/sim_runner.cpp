/*
 * Plays a parsed script against a game, writes a transcript of what happened and turns the
 * script's checks into an exit status. run_sim reads the script, settings and scenes, then builds
 * the recorder, the listeners, the runner and the game, and attaches the runner to the game before
 * running it. A step passes through carry_out, which tells the listeners about steps that act, and
 * then execute, which hands checks on to the expect functions. Game callbacks and log lines fill
 * one event list, which `expect event` searches from a cursor. Steps index and convert their words
 * unchecked, relying on parse_script having checked them.
 */
#include "app/sim_runner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ad_queue.h"
#include "app/data_paths.h"
#include "app/crash_report.h"
#include "app/recorder.h"
#include "app/scenario.h"
#include "engine/anim/animator.h"
#include "engine/field_json.h"
#include "engine/game.h"
#include "engine/number_text.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "engine/scene_file.h"
#include "engine/ui/button.h"
#include "engine/ui/hold_button.h"
#include "engine/ui/steering_wheel.h"
#include "engine/ui/label.h"
#include "game/register_game_types.h"
#include "game/state/StringKeys.h"
#include "kits/adnet/ad_network.h"
#include "kits/adnet/ad_presenter.h"
#include "kits/shooter/damage_receiver.h"
#include "kits/shooter/fp_weapon.h"

namespace rb {

using nlohmann::json;

namespace {

// The outcome of the read is not looked at: parse_script has already checked the types of a step's
// arguments.
double number(const std::string& word) {
    double v = 0;
    read_double(word.data(), word.data() + word.size(), v);
    return v;
}

// from_chars leaves v alone when the word has no leading digits or the value overflows, so both
// give 0. It stops at the first character that does not fit: "12ab" gives 12.
long long integer(const std::string& word) {
    long long v = 0;
    std::from_chars(word.data(), word.data() + word.size(), v);
    return v;
}

// %g keeps six significant digits, so 0.1f prints as 0.1. Two values that print alike can
// therefore still differ in a comparison, which works on the values and not on this text.
std::string show(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string show(const glm::vec3& v) { return "[" + show(v.x) + ", " + show(v.y) + ", " + show(v.z) + "]"; }
std::string show(const glm::vec4& v) {
    return "[" + show(v.x) + ", " + show(v.y) + ", " + show(v.z) + ", " + show(v.w) + "]";
}

// Prints what a called operation answered: numbers and bools as fields read, an entity, a
// component (its entity) or a template by name, `none` for an absent one.
class CallAnswer final : public HandlerAnswer {
public:
    explicit CallAnswer(std::string& text) : text_(text) {}
    // Floats go through show for the short form, names are written without JSON quotes, and the
    // other kinds appear as JSON text.
    void operator()(const ValueType& type, const void* value) const override {
        switch (type.kind) {
            case ValueKind::float32: text_ = show(*static_cast<const float*>(value)); break;
            case ValueKind::template_ref:
            case ValueKind::entity:
            case ValueKind::component: {
                const json name = field_to_json(type, value);
                // field_to_json gives a name as a JSON string; anything else here stands for an
                // absent reference.
                text_ = name.is_string() ? name.get<std::string>() : "none";
                break;
            }
            default: text_ = field_to_json(type, value).dump(); break;
        }
    }

private:
    // Owned by the caller. It must outlive this object, which lets the answer survive a CallAnswer
    // made as a temporary in the call.
    std::string& text_;
};

// A step that cannot be carried out: the line fails and the run goes on.
struct StepFailure {
    // Follows "step failed at line N: " in the transcript, except in expect_field, where it
    // becomes the text of a failed expectation.
    std::string detail;
};

constexpr float default_hit_amount = 10.0f;  // a `hit` without AMOUNT deals what a rifle shot does

// Siblings may share a name, so the search goes down every matching branch and adds up the
// results: with two roots named A that hold three children B each, "A/B" gives 6. Without a slash,
// substr(0, npos) takes the whole path as the name to match.
int count_matches(const std::vector<std::unique_ptr<Entity>>& level, std::string_view path) {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    int count = 0;
    for (const auto& e : level) {
        if (e->name() != head) continue;
        count += slash == std::string_view::npos ? 1 : count_matches(e->children(), path.substr(slash + 1));
    }
    return count;
}

// The names from the top of the scene down to the entity, joined by '/'.
std::string path_of(const Entity& e) {
    return e.parent() ? path_of(*e.parent()) + "/" + e.name() : e.name();
}

// Only a '*' at the very end is a wildcard; elsewhere it is an ordinary character. rfind with
// position 0 tests just the start of the line, so "scene 2*" matches both "scene 2 opened" and
// "scene 21 opened", and "*" alone matches any event.
bool text_matches(const std::string& pattern, const std::string& line) {
    if (!pattern.empty() && pattern.back() == '*') return line.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return line == pattern;
}

// The recorder, then the listener the caller added, which also gives the frame times.
class Listeners : public RunListener {
public:
    Listeners(Recorder& recorder, RunListener* extra) : recorder_(recorder), extra_(extra) {}
    void started(Game& game) override {
        recorder_.started(game);
        if (extra_) extra_->started(game);
    }
    void acted(const std::vector<std::string>& words) override {
        recorder_.acted(words);
        if (extra_) extra_->acted(words);
    }
    // The recorder has no say in the timing; it learns the time that was really used through
    // framed.
    float frame_time(float planned) override { return extra_ ? extra_->frame_time(planned) : planned; }
    void framed(float real_dt) override {
        recorder_.framed(real_dt);
        if (extra_) extra_->framed(real_dt);
    }
    bool stopped() const override { return extra_ && extra_->stopped(); }
    void finished() override {
        recorder_.finished();
        if (extra_) extra_->finished();
    }

private:
    Recorder& recorder_;
    // May be null, so each forwarding method tests it. Without it the planned frame times stand
    // and the run is never stopped early.
    RunListener* extra_;
};

// One object serves one run: the counts, the event list, the cursor and opened_ are never reset.
// The callbacks handed to the game capture `this`, so the runner must stay at its address and live
// at least as long as the game can call back.
class SimRunner {
public:
    SimRunner(Script script, std::ostream& out, bool quiet, RunListener& listener, ScriptHost* host, Pilot* pilot,
              std::function<std::string(int)> summary)
        : script_(std::move(script)), out_(out), quiet_(quiet), listener_(listener), host_(host), pilot_(pilot),
          summary_(std::move(summary)) {}

    // Must come before run, which uses game_ without a test. Each callback turns something the
    // game did into an event line, which is both printed and kept for `expect event`; a change to
    // these texts breaks the scripts that match them.
    void attach(Game& game) {
        game_ = &game;
        // The game's simulated ad networks speak into the transcript.
        ad_network().set_sink([this](std::string_view line) { emit("ad: " + std::string(line)); });
        game.events().scene_opened = [this](int index) { emit("scene " + std::to_string(index) + " opened"); };
        game.events().quit = [this] { emit("quit"); };
        game.events().anim_entered = [this](const Entity& e, std::string_view state) {
            emit("anim: " + path_of(e) + " " + std::string(state));
        };
        game.events().sound_started = [this](const Entity& e, std::string_view clip) {
            emit("sound: " + path_of(e) + " " + std::string(clip));
        };
        game.events().sound_stopped = [this](const Entity& e) { emit("sound: " + path_of(e) + " stopped"); };
        game.system().set_opener([this](std::string_view address) { emit("url: " + std::string(address)); });
    }

    // The log sink, set before the game exists so start-up lines reach the transcript too.
    void log_line(LogLevel level, std::string_view line) {
        // A held-back info line still joins the event list, so `expect event "log: ..."` gives the
        // same verdict whether info lines are printed or not.
        if (level == LogLevel::info && !print_info_) {
            events_.push_back("log: " + std::string(line));
            return;
        }
        const char* prefix = level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "log: ";
        emit(prefix + std::string(line));
    }

    void print_info(bool print) { print_info_ = print; }

    // A failed step does not end the loop; only the listener can stop it. After a quit the
    // remaining steps are still carried out, so that checks on events and stored values can follow
    // it. The pilot takes over once the script's own steps are done, and the listeners hear the
    // end after the host does.
    int run() {
        listener_.started(*game_);
        if (host_) host_->attach(*game_, listener_);
        for (const ScriptStep& step : script_.steps) {
            if (listener_.stopped()) break;
            carry_out(step);
        }
        if (pilot_ && !listener_.stopped()) fly();
        if (host_) host_->finished(*game_);
        listener_.finished();
        // 0 when nothing failed, also for a script without checks, and 1 otherwise. run_sim keeps
        // 2 for runs that could not be set up or recorded.
        const int status = failed_ == 0 ? 0 : 1;
        if (summary_) out_ << summary_(status) << '\n';
        else out_ << passed_ << " passed, " << failed_ << " failed\n";
        return status;
    }

private:
    // Log lines can arrive while the game is still being built, before attach has set game_; they
    // are stamped with frame 0.
    std::uint64_t frame() const { return game_ ? game_->scenes().frame_number() : 0; }

    void carry_out(const ScriptStep& step) {
        // Set first, since the messages for failed steps and failed expectations both quote it.
        line_ = step.line;
        // Told before the step is carried out, so the listeners also get a step that then fails or
        // never returns.
        if (acts(step.words)) listener_.acted(step.words);
        if (auto failure = execute(step.words)) fail("step failed at line " + std::to_string(line_) + ": " + failure->detail);
        // Runs after each step, failed or not, so a quit asked for by one step is in force when
        // the next one starts.
        game_->honour_quit();
    }

    // The pilot's steps, numbered on after the script's lines. A line that cannot be carried
    // out ends the pilot's run: it would only ask again.
    void fly() {
        int line = script_.steps.empty() ? 0 : script_.steps.back().line;
        std::vector<std::string> lines;
        // The pilot is asked for more only while the game runs and nobody has stopped it. These
        // tests come between batches, not between the lines of one batch.
        while (!game_->has_quit() && !listener_.stopped() && pilot_->next(*game_, lines)) {
            for (const std::string& text : lines) {
                ++line;
                auto parsed = parse_script(text, "pilot", opened_);
                if (auto* bad = std::get_if<ScriptError>(&parsed)) return fail("pilot step unreadable: " + bad->message);
                for (ScriptStep& step : std::get<Script>(parsed).steps) {
                    if (!players_step(step.words)) return fail("pilot step " + std::to_string(line) + " is not a player's: " + text);
                    step.line = line;
                    // carry_out returns nothing, so a failure shows only as a higher count than
                    // before.
                    const int failed = failed_;
                    carry_out(step);
                    if (failed_ != failed) return;
                }
            }
            lines.clear();
        }
    }

    // The steps a pilot may send: input, passing time and closing an ad. Steps that reach into the
    // game, such as `set`, `call` or `open`, are refused. Reading w[1] relies on the parser having
    // checked the argument count of `ads`.
    static bool players_step(const std::vector<std::string>& w) {
        const std::string& step = w[0];
        return step == "axis" || step == "key" || step == "press" || step == "click" || step == "hold" || step == "steer" || step == "frames" ||
               step == "wait" || (step == "ads" && w[1] == "close");
    }

    // Quiet holds back only the printing. The event is stored either way, so checks come out the
    // same in a quiet run.
    void emit(std::string text) {
        if (!quiet_) out_ << "[" << frame() << "] " << text << '\n';
        events_.push_back(std::move(text));
    }

    // Printed even when quiet, and not added to events_, so a failure message can never satisfy an
    // `expect event`.
    void fail(const std::string& detail) {
        ++failed_;
        out_ << "[" << frame() << "] " << detail << '\n';
    }

    // A check that holds is only counted; the transcript shows the ones that fail.
    void expectation(bool held, const std::string& detail) {
        if (held) ++passed_;
        else fail("expect failed at line " + std::to_string(line_) + ": " + detail);
    }

    // Called by steps that need a running scene. Steps such as `expect event` and `expect pref` do
    // not call it, so a script can still check them after the game has quit.
    std::optional<StepFailure> alive() const {
        if (game_->has_quit()) return StepFailure{"the game has quit"};
        return std::nullopt;
    }

    // "#Player" looks up the tag Player; anything else is a path. The result is null when nothing
    // is found, and callers must test it.
    Entity* entity_at(const std::string& path) const {
        if (!path.empty() && path[0] == '#') return game_->scenes().find_by_tag(path.substr(1));
        return game_->scenes().find(path);
    }

    // Compares the exact name of the component's own type; components without type information are
    // passed over. When the entity has several of the type, the first one is used.
    Component* component_of(Entity& e, std::string_view type) const {
        for (const auto& c : e.components())
            if (c->type() && c->type()->name == type) return c.get();
        return nullptr;
    }

    void run_frames(std::uint64_t n) {
        // Quit and stop are tested before each frame, so a long `frames` step ends early, without
        // failing, when either happens.
        for (std::uint64_t i = 0; i < n && !game_->has_quit() && !listener_.stopped(); ++i) {
            // Under a full-screen ad card the game stands still: the time passes, no game frame
            // runs (a window still draws, so the card can be closed).
            if (adnet::game_covered(ad_network())) {
                if (host_) host_->framed(*game_);
                // The skipped frame still counts towards n: `wait 2` at 60 fps under a card that
                // stays up uses up its 120 turns without a single game frame, and the listeners
                // hear of none of them.
                continue;
            }
            // The listener may replace the planned time, 1/60 at 60 fps. The game and framed must
            // get the same number, or a recording would hold times that were not played.
            const float real_dt = listener_.frame_time(1.0f / fps_);
            game_->frame(real_dt);
            listener_.framed(real_dt);
            if (host_) host_->framed(*game_);
        }
    }

    // Steps that act on the game are its inputs, which a recording keeps; the others only
    // look, or pace the frames (whose times are recorded themselves). A host's presses are
    // recorded by the host, as what they did.
    bool acts(const std::vector<std::string>& w) const {
        const std::string& step = w[0];
        if (host_ && (step == "click" || step == "hold" || step == "steer" || (step == "ads" && w[1] == "close"))) return false;
        return step != "expect" && step != "fps" && step != "frames" && step != "wait";
    }

    // "key:NAME" uses NAME itself as the key; any other word must be known to StringKeys. For the
    // "key:" form the result points into `name`, which has to outlive it.
    std::optional<std::string_view> pref_key(const std::string& name) const {
        if (name.rfind("key:", 0) == 0) return std::string_view(name).substr(4);
        return StringKeys::find(name);
    }

    // The field or static member named TYPE.FIELD on the entity at PATH, with its slot.
    struct FieldSlot {
        const FieldInfo* info = nullptr;
        // Untyped: info->type says what it points to. It is good only as long as the component
        // holding it.
        void* slot = nullptr;
        Component* owner = nullptr;  // the component holding the field (any carrier for a static)
    };
    std::variant<FieldSlot, StepFailure> field_at(const std::string& path, const std::string& member) const {
        Entity* e = entity_at(path);
        if (!e) return StepFailure{"no entity at " + path};
        // The first dot splits the two names. Without a dot, npos makes both parts the whole word,
        // since npos + 1 wraps to 0.
        const std::size_t dot = member.find('.');
        const std::string type = member.substr(0, dot);
        const std::string name = member.substr(dot + 1);
        Component* c = component_of(*e, type);
        if (!c) return StepFailure{"the entity at " + path + " has no " + type};
        // Instance fields are tried first, so one hides a static member of the same name.
        const FieldInfo* info = c->type()->field(name);
        if (!info) info = c->type()->static_field(name);
        if (!info) return StepFailure{type + " has no field " + name};
        return FieldSlot{info, info->slot(*c), c};
    }

    // Strings are taken as they stand, so the word 5 stays the text "5" for a string field.
    // Booleans accept just the two spellings. Other kinds are read as JSON, for example [1,2,3],
    // with exceptions turned off: unreadable text comes back as nullopt.
    static std::optional<json> token_value(const std::string& word, ValueKind kind) {
        switch (kind) {
            case ValueKind::string: return json(word);
            case ValueKind::boolean:
                if (word == "true" || word == "false") return json(word == "true");
                return std::nullopt;
            default: {
                json v = json::parse(word, nullptr, false);
                if (v.is_discarded()) return std::nullopt;
                return v;
            }
        }
    }

    // Returns a StepFailure when the step could not be done; a check that does not hold is counted
    // by expectation and returns nothing. The order of the branches matters for `ads`: the `close`
    // and `cards` forms must be tested before the general one.
    std::optional<StepFailure> execute(const std::vector<std::string>& w) {
        const std::string& step = w[0];
        Scenes& scenes = game_->scenes();
        if (step == "fps") fps_ = static_cast<float>(number(w[1]));
        else if (step == "seed") game_->rng().reseed(static_cast<std::uint64_t>(integer(w[1])));
        else if (step == "open") {
            if (auto dead = alive()) return dead;
            const int index = static_cast<int>(integer(w[1]));
            // The first open has no running scene to leave and is done at once; later ones go in
            // as requests. The flag also tells the parser that a pilot's steps may act on a scene.
            if (!opened_) {
                opened_ = true;
                scenes.open_now(index);
            } else {
                scenes.request_open(index);
            }
        } else if (step == "frames" || step == "wait") {
            if (auto dead = alive()) return dead;
            // `wait` rounds up to whole frames: 0.51 s at 60 fps is 30.6, so 31 frames. The small
            // subtraction absorbs rounding noise: 0.07 * 100 comes out as 7.000000000000001, which
            // ceil alone would turn into 8 frames instead of 7.
            run_frames(step == "frames" ? static_cast<std::uint64_t>(integer(w[1]))
                                        : static_cast<std::uint64_t>(std::ceil(number(w[1]) * fps_ - 1e-6)));
        } else if (step == "pref") {
            const auto key = pref_key(w[2]);
            if (!key) return StepFailure{"no setting key named " + w[2]};
            const long long value = integer(w[3]);
            // Tested before the cast, so 3000000000 fails the step instead of being stored as some
            // other number.
            if (value < INT32_MIN || value > INT32_MAX) return StepFailure{"stored values are int32"};
            game_->prefs().set_int(*key, static_cast<std::int32_t>(value));
        } else if (step == "ads" && w[1] == "close") {
            // The window presses the top card's button; headless, the top card of the queue
            // closes as that press would, when ads wait as cards.
            if (host_) host_->close_ad();
            else if (ad_network().presenter() == &cards_)
                cards_.close(ad_network().video_result() == adnet::ShowResult::finished ? adnet::ShowResult::finished
                                                                                         : adnet::ShowResult::skipped);
        } else if (step == "ads" && w[1] == "cards") {
            // The window has its own cards.
            if (!host_) ad_network().set_presenter(&cards_);
        } else if (step == "ads") {
            // Only the fill and video forms are left at this point.
            ads(w);
        } else if (step == "timescale") {
            // This step and the input steps below do not ask alive, so they do not fail after a
            // quit.
            game_->clock().set_time_scale(static_cast<float>(number(w[1])));
        } else if (step == "axis") {
            game_->input().set_axis(w[1], static_cast<float>(number(w[2])));
        } else if (step == "key") {
            game_->input().set_key(key_named(w[1]), w[2] == "down");
        } else if (step == "press") {
            game_->input().set_pressed_code(static_cast<int>(integer(w[1])));
        } else if (step == "expect") {
            return expect(w);
        } else if (step == "quit") {
            // As the game's own quit; the step loop carries it out before the next step.
            if (auto dead = alive()) return dead;
            game_->system().quit();
        } else {
            // The remaining steps all name an entity in w[1], which is looked up once here. A step
            // name that matches none of the branches below would end as done without doing
            // anything, so a new step in the parser needs its branch here too.
            if (auto dead = alive()) return dead;
            Entity* e = entity_at(w[1]);
            if (!e) return StepFailure{"no entity at " + w[1]};
            if (step == "click") {
                auto* button = e->get_component<Button>();
                if (!button) return StepFailure{"the entity at " + w[1] + " has no Button"};
                // The component is checked before the host is asked, so a wrong path or a missing
                // Button fails the same way with and without a window.
                if (host_) host_->click(*e);
                else button->click();
            } else if (step == "hold") {
                auto* button = e->get_component<HoldButton>();
                if (!button) return StepFailure{"the entity at " + w[1] + " has no HoldButton"};
                const bool down = w[2] == "down";
                if (host_) host_->hold(*e, down);
                else if (down) button->press();
                else button->release();
            } else if (step == "steer") {
                auto* wheel = e->get_component<SteeringWheel>();
                if (!wheel) return StepFailure{"the entity at " + w[1] + " has no SteeringWheel"};
                const bool up = w[2] == "up";
                // "up" is not a number, so the angle is left at 0 and goes unused in that case.
                const float degrees = up ? 0.0f : static_cast<float>(number(w[2]));
                if (host_) host_->steer(*e, up, degrees);
                else if (up) wheel->release();
                else {
                    // The wheel is taken hold of first and then turned; it stays held until a
                    // `steer PATH up`.
                    wheel->grab();
                    wheel->turn_to(degrees);
                }
            } else if (step == "call") {
                const std::size_t dot = w[2].find('.');
                Component* c = component_of(*e, w[2].substr(0, dot));
                if (!c) return StepFailure{"the entity at " + w[1] + " has no " + w[2].substr(0, dot)};
                const HandlerInfo* handler = c->type()->handler(w[2].substr(dot + 1));
                if (!handler) return StepFailure{c->type()->name + " has no handler " + w[2].substr(dot + 1)};
                // Four words mean that an argument was given. The handler must want exactly that,
                // so neither a missing nor a surplus argument passes unnoticed.
                if (handler->takes_int != (w.size() == 4))
                    return StepFailure{w[2] + (handler->takes_int ? " takes one int" : " takes no argument")};
                const long long arg = w.size() == 4 ? integer(w[3]) : 0;
                if (arg < INT32_MIN || arg > INT32_MAX) return StepFailure{"handler arguments are int32"};
                // Handlers that answer are called through `answer` instead of `invoke`, never
                // both, so the operation runs once. The answer becomes an event such as "call:
                // TYPE.NAME -> 3", which `expect event` can match.
                if (handler->answer) {
                    std::string answer;
                    handler->answer(*c, static_cast<std::int32_t>(arg), CallAnswer(answer));
                    emit("call: " + w[2] + " -> " + answer);
                } else {
                    handler->invoke(*c, static_cast<std::int32_t>(arg));
                }
            } else if (step == "set") {
                auto found = field_at(w[1], w[2]);
                if (auto* failure = std::get_if<StepFailure>(&found)) return *failure;
                const FieldSlot& f = std::get<FieldSlot>(found);
                if (!is_plain(f.info->type->kind)) return StepFailure{w[2] + " cannot be set from a script"};
                const auto value = token_value(w[3], f.info->type->kind);
                // One message covers both a word that cannot be read as a value and a value that
                // does not fit the field's type.
                if (!value || !read_plain_value(*f.info->type, f.slot, *value))
                    return StepFailure{w[3] + " is not " + f.info->type->expected};
                // The component is told after the value is in its slot, so it can bring whatever
                // it derives from its fields up to date. For a static member this is the component
                // through which it was named.
                if (f.owner && f.owner->type()->fields_written) f.owner->type()->fields_written(*f.owner);
            } else if (step == "move") {
                e->transform().set_position({number(w[2]), number(w[3]), number(w[4])});
            } else if (step == "turn") {
                e->transform().set_euler_angles({number(w[2]), number(w[3]), number(w[4])});
            } else if (step == "activate" || step == "deactivate") {
                e->set_active(step == "activate");
            } else if (step == "hit" || step == "kill") {
                return hit(*e, w);
            } else if (step == "remove") {
                scenes.remove(*e, w.size() == 3 ? static_cast<float>(number(w[2])) : 0.0f);
            }
        }
        return std::nullopt;
    }

    // A shot that met a collider of the entity: the record goes where a weapon's would.
    std::optional<StepFailure> hit(Entity& e, const std::vector<std::string>& w) {
        // Counts the receivers reached. Zero fails the step, so a shot at something that cannot be
        // damaged does not pass silently.
        int reached = 0;
        if (w[0] == "kill") {
            reached = deliver_kill(e);
        } else {
            DamageRecord record;
            record.amount = w.size() == 3 ? static_cast<float>(number(w[2])) : default_hit_amount;
            // No ray is cast, so the entity's own position and forward direction stand in for the
            // impact.
            record.point = e.transform().position();
            record.direction = e.transform().forward();
            reached = deliver_hit(e, record);
        }
        if (reached == 0) return StepFailure{"neither the entity at " + w[1] + " nor an ancestor has a DamageReceiver"};
        return std::nullopt;
    }

    void ads(const std::vector<std::string>& w) {
        // Meaningful only for the forms ending in on or off; the branch that sets the video result
        // does not use it.
        const bool on = w.back() == "on";
        // `ads fill on` has three words and sets the fill as a whole; `ads fill 2 on` has four and
        // sets it for interstitial 2.
        if (w[1] == "fill" && w.size() == 3) ad_network().set_fill(on);
        else if (w[1] == "fill") ad_network().set_interstitial_fill(static_cast<int>(integer(w[2])), on);
        else if (w[2] == "ready") ad_network().set_video_ready(on);
        else
            ad_network().set_video_result(w[3] == "failed"    ? adnet::ShowResult::failed
                                               : w[3] == "skipped" ? adnet::ShowResult::skipped
                                                                   : adnet::ShowResult::finished);
    }

    // A StepFailure means the question could not be asked, such as an unknown setting name or a
    // game that has quit. An answer other than the expected one goes through expectation. Either
    // way failed_ goes up by one.
    std::optional<StepFailure> expect(const std::vector<std::string>& w) {
        const std::string& kind = w[1];
        if (kind == "scene") {
            const int index = game_->scenes().index();
            expectation(index == integer(w[2]), "the open scene is " + std::to_string(index) + ", expected " + w[2]);
        } else if (kind == "pref") {
            const auto key = pref_key(w[2]);
            if (!key) return StepFailure{"no setting key named " + w[2]};
            const bool has = game_->prefs().has(*key);
            // A key that was never stored reads as "none", which is different from a stored 0.
            const std::string actual = has ? std::to_string(game_->prefs().get_int(*key)) : "none";
            // The expected number is converted and printed again, so that 007 compares equal to a
            // stored 7.
            expectation(actual == (w[3] == "none" ? "none" : std::to_string(integer(w[3]))),
                        w[2] + " is " + actual + ", expected " + w[3]);
        } else if (kind == "timescale" || kind == "volume") {
            const float actual = kind == "timescale" ? game_->clock().time_scale() : game_->listener_volume();
            // The actual value is a float and the expected one a double; 0.1f and 0.1 are not
            // equal, so an exact comparison would fail.
            expectation(std::fabs(actual - number(w[2])) <= 1e-6, kind + " is " + show(actual) + ", expected " + w[2]);
        } else if (kind == "focus") {
            const Entity* focused = game_->menu_focus().focused();
            const std::string actual = focused ? path_of(*focused) : "none";
            // The test of `focused` keeps two nulls from matching: with no focus and a path that
            // leads nowhere, the check must fail.
            const bool held = w[2] == "none" ? focused == nullptr : focused && focused == entity_at(w[2]);
            expectation(held, "the focus is on " + actual + ", expected " + w[2]);
        } else if (kind == "event" || kind == "no") {
            // An `expect event` searches from the cursor and moves it past its match, so such
            // checks must follow the order of the events. With events A, B, C, finding B sets the
            // cursor to 2, and a later check for A fails. A miss leaves the cursor where it was.
            // `expect no event` looks at the same stretch, up to now, and never moves it.
            const std::string& pattern = kind == "event" ? w[2] : w[3];
            std::size_t found = cursor_;
            while (found < events_.size() && !text_matches(pattern, events_[found])) ++found;
            if (kind == "event") {
                expectation(found < events_.size(), "no event \"" + pattern + "\"");
                if (found < events_.size()) cursor_ = found + 1;
            } else {
                expectation(found == events_.size(), "event \"" + pattern + "\" was printed");
            }
        } else {
            // The other kinds look at entities and need a game that is still running.
            if (auto dead = alive()) return dead;
            return expect_entity(w);
        }
        return std::nullopt;
    }

    std::optional<StepFailure> expect_entity(const std::vector<std::string>& w) {
        const std::string& kind = w[1];
        const std::string& path = w[2];
        if (kind == "count") {
            // A tag counts its carriers; a path counts every entity it matches, not just the
            // first. This comes before the entity lookup because a count of 0 is a valid thing to
            // expect.
            const int n = path[0] == '#' ? game_->scenes().count_by_tag(path.substr(1)) : count_matches(game_->scenes().roots(), path);
            expectation(n == integer(w[3]), std::to_string(n) + " entities match " + path + ", expected " + w[3]);
            return std::nullopt;
        }
        Entity* e = entity_at(path);
        // Must stay ahead of the null test below, or `expect exists PATH false` could never hold.
        if (kind == "exists") {
            expectation((e != nullptr) == (w[3] == "true"), path + (e ? " exists" : " does not exist"));
            return std::nullopt;
        }
        if (!e) {
            expectation(false, "no entity at " + path);
            return std::nullopt;
        }
        if (kind == "active") {
            expectation(e->active_in_scene() == (w[3] == "true"), path + (e->active_in_scene() ? " is active" : " is not active"));
        } else if (kind == "text") {
            auto* label = e->get_component<Label>();
            if (!label) expectation(false, "the entity at " + path + " has no Label");
            else expectation(label->text == w[3], "the text of " + path + " is \"" + label->text + "\", expected \"" + w[3] + "\"");
        } else if (kind == "position" || kind == "forward" || kind == "scale") {
            const glm::vec3 want(number(w[3]), number(w[4]), number(w[5]));
            // A seventh word is the tolerance. It applies to each axis and not to the distance:
            // being off by 0.0009 on all three axes passes the default 1e-3, although the distance
            // is about 0.0016. A NaN fails, since it compares false.
            const double tolerance = w.size() == 7 ? number(w[6]) : 1e-3;
            const glm::vec3 got = kind == "position" ? e->transform().position()
                                  : kind == "forward" ? e->transform().forward()
                                                      : e->transform().local_scale();
            const bool close = std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance &&
                               std::fabs(got.z - want.z) <= tolerance;
            expectation(close, "the " + kind + " of " + path + " is " + show(got) + ", expected " + show(want));
        } else if (kind == "field") {
            return expect_field(w);
        } else if (kind == "material") {
            expect_material(*e, w);
        } else if (kind == "enabled") {
            Component* c = component_of(*e, w[3]);
            if (!c) expectation(false, "the entity at " + path + " has no " + w[3]);
            else expectation(c->enabled() == (w[4] == "true"), "the " + w[3] + " of " + path + (c->enabled() ? " is enabled" : " is disabled"));
        } else if (kind == "anim") {
            expect_anim(*e, w);
        } else if (kind == "weapon") {
            expect_weapon(*e, w);
        }
        return std::nullopt;
    }

    // The entity's Renderer material, or its Terrain's when it has no Renderer.
    void expect_material(const Entity& e, const std::vector<std::string>& w) {
        const Material* material = nullptr;
        if (const auto* renderer = e.get_component<Renderer>()) material = &renderer->material();
        else if (const auto* terrain = e.get_component<Terrain>()) material = &terrain->material();
        const std::string& path = w[2];
        const std::string& name = w[3];
        if (!material) {
            expectation(false, "the entity at " + path + " has no Renderer or Terrain");
            return;
        }
        const glm::vec4 want(number(w[4]), number(w[5]), number(w[6]), number(w[7]));
        const double tolerance = w.size() == 9 ? number(w[8]) : 1e-4;
        // A vector that was never set is still compared with what get_vector returns, so the check
        // can hold; a failure message points out that it was not set.
        const glm::vec4 got = material->get_vector(name);
        bool close = true;
        for (int i = 0; i < 4; ++i) close = close && std::fabs(got[i] - want[i]) <= tolerance;
        expectation(close, "the material vector " + name + " of " + path + " is " + show(got) +
                               (material->has_vector(name) ? "" : " (never set)") + ", expected " + show(want));
    }

    void expect_weapon(const Entity& e, const std::vector<std::string>& w) {
        const std::string& path = w[2];
        const auto* weapon = e.get_component<FPWeapon>();
        if (!weapon) {
            expectation(false, "the entity at " + path + " has no FPWeapon");
            return;
        }
        // Checked apart from the value, so a misspelt state name fails even when the script
        // expects false.
        if (weapon->state_index(w[3]) < 0) {
            expectation(false, "the weapon at " + path + " has no state " + w[3]);
            return;
        }
        const bool on = weapon->state(w[3]);
        expectation(on == (w[4] == "true"), "the state " + w[3] + " of the weapon at " + path + (on ? " is on" : " is off"));
    }

    void expect_anim(const Entity& e, const std::vector<std::string>& w) {
        const std::string& path = w[2];
        const auto* animator = e.get_component<Animator>();
        if (!animator) {
            expectation(false, "the entity at " + path + " has no Animator");
            return;
        }
        const std::string& want = w[4];
        // The word `state` asks for the current state, so a parameter of that name cannot be
        // checked.
        if (w[3] == "state") {
            const std::string_view state = animator->current_state();
            expectation(state == want, "the animator of " + path + " is in state \"" + std::string(state) + "\", expected \"" + want + "\"");
            return;
        }
        const int index = animator->parameter_index(w[3]);
        if (index < 0) {
            expectation(false, "the animator of " + path + " has no parameter " + w[3]);
            return;
        }
        const AnimParameter& p = animator->parameters[static_cast<std::size_t>(index)];
        std::string actual;
        bool held = false;
        switch (p.type) {
            case AnimParamType::boolean:
                actual = p.flag ? "true" : "false";
                held = actual == want;
                break;
            case AnimParamType::trigger:
                // Triggers use the words set and clear; true and false do not match them.
                actual = p.flag ? "set" : "clear";
                held = actual == want;
                break;
            case AnimParamType::number: {
                actual = show(p.number);
                const json v = json::parse(want, nullptr, false);
                // Unreadable text parses to a discarded value, which is not a number, so the check
                // fails instead of throwing.
                held = v.is_number() && std::fabs(static_cast<double>(p.number) - v.get<double>()) <= 1e-4;
                break;
            }
            case AnimParamType::integer: {
                actual = std::to_string(p.integer);
                const json v = json::parse(want, nullptr, false);
                // Only a whole number written as one matches: 3 holds for a parameter of 3, but
                // 3.0 does not.
                held = v.is_number_integer() && v.get<long long>() == p.integer;
                break;
            }
        }
        expectation(held, w[3] + " of the animator of " + path + " is " + actual + ", expected " + want);
    }

    std::optional<StepFailure> expect_field(const std::vector<std::string>& w) {
        auto found = field_at(w[2], w[3]);
        if (auto* failure = std::get_if<StepFailure>(&found)) {
            // Unlike `set`, a missing entity, component or field counts here as a failed
            // expectation and not as a failed step.
            expectation(false, failure->detail);
            return std::nullopt;
        }
        const FieldSlot& f = std::get<FieldSlot>(found);
        const ValueType& type = *f.info->type;
        const json actual = field_to_json(type, f.slot);
        const std::string& want = w[4];
        // Floats and vectors within the given tolerance (default 1e-4), per element.
        const double tolerance = w.size() > 5 ? number(w[5]) : 1e-4;
        bool held = false;
        switch (type.kind) {
            case ValueKind::float32: {
                const json v = json::parse(want, nullptr, false);
                held = v.is_number() && std::fabs(actual.get<double>() - v.get<double>()) <= tolerance;
                break;
            }
            case ValueKind::vec2:
            case ValueKind::vec3:
            case ValueKind::vec4: {
                const json v = json::parse(want, nullptr, false);
                // The sizes are compared first, so the loop never reads past the shorter array; it
                // stops at the first element that is off.
                held = v.is_array() && v.size() == actual.size();
                for (std::size_t i = 0; held && i < v.size(); ++i)
                    held = v[i].is_number() && std::fabs(actual[i].get<double>() - v[i].get<double>()) <= tolerance;
                break;
            }
            // The word is compared as it stands, without JSON quotes.
            case ValueKind::string: held = actual.get<std::string>() == want; break;
            case ValueKind::template_ref: held = want == "null" ? actual.is_null() : actual.is_string() && actual.get<std::string>() == want; break;
            case ValueKind::entity:
            case ValueKind::component: {
                // References are compared by identity, not by name. A component counts as the
                // entity it sits on, so the script gives that entity's path. The casts depend on
                // type.kind telling which class the Object really is.
                const Object* target = type.read_ref(f.slot);
                const Entity* target_entity = !target ? nullptr
                                              : type.kind == ValueKind::entity ? static_cast<const Entity*>(target)
                                                                               : &static_cast<const Component*>(target)->entity();
                // A path that leads nowhere gives null; testing target_entity first keeps that
                // from matching an empty reference, which only `null` may do.
                held = want == "null" ? target_entity == nullptr : target_entity && target_entity == entity_at(want);
                break;
            }
            case ValueKind::list:
            case ValueKind::clicks:
                // `len=3` compares just the number of elements; a value that is not an array is
                // itself taken as the count. Without the prefix the whole value must equal the
                // JSON exactly, with no tolerance for floats inside it.
                if (want.rfind("len=", 0) == 0) held = actual.is_array() ? static_cast<long long>(actual.size()) == integer(want.substr(4))
                                                                         : actual.get<long long>() == integer(want.substr(4));
                else held = actual == json::parse(want, nullptr, false);
                break;
            default: {
                const json v = json::parse(want, nullptr, false);
                // JSON equality compares numbers by value, so 3.0 matches an integer 3. No
                // tolerance applies to these kinds.
                held = !v.is_discarded() && v == actual;
                break;
            }
        }
        // A string set from a script may hold any bytes: shown with the invalid ones replaced.
        expectation(held, w[3] + " of " + w[2] + " is " + actual.dump(-1, ' ', false, json::error_handler_t::replace) +
                              ", expected " + want);
        return std::nullopt;
    }

    // The simulated ad networks of the game being run.
    adnet::AdNetwork& ad_network() { return adnet::AdNetwork::of(*game_); }

    Script script_;
    // After `ads cards` the game's ad network points at this member, another reason for the runner
    // to outlive the game.
    AdQueue cards_;  // the shown ads, once a script has them wait as cards
    std::ostream& out_;
    bool quiet_;
    // Affects printing alone; see log_line.
    bool print_info_ = true;
    RunListener& listener_;
    // Null in a headless run, where clicks, holds and steering then go straight to the components.
    ScriptHost* host_;
    Pilot* pilot_;
    std::function<std::string(int)> summary_;
    Game* game_ = nullptr;
    // The planned rate; `fps` changes it for the frames and waits that come after.
    float fps_ = 60.0f;
    bool opened_ = false;
    int line_ = 0;
    int passed_ = 0;
    int failed_ = 0;
    // Every event of the run, printed or not; nothing is removed, so cursor_ stays a valid index.
    std::vector<std::string> events_;
    // Index of the first event that `expect event` has not passed yet. It only moves forward and
    // equals the size of the list once all events are passed.
    std::size_t cursor_ = 0;
};

}  // namespace

// Returns the runner's 0 or 1, or 2 when the run could not be set up or its recording could not be
// written. Script, settings and scenes are all read before the game is built, so a mistake in any
// of them ends the call before a single step runs.
int run_sim(const SimOptions& options, std::ostream& out, std::ostream& err) {
    // Ends a run that never started: the message goes to the error stream and the log copy, and
    // the output still gets its closing summary line, so a reader of it always finds one.
    auto give_up = [&](const std::string& message) {
        err << message << '\n';
        if (options.log_copy) options.log_copy(LogLevel::error, message);
        out << (options.summary ? options.summary(2) : "0 passed, 0 failed") << '\n';
        return 2;
    };
    std::string text = options.script_text;
    // Script text given directly wins over the file; script_file then serves only as the name in
    // error messages.
    if (text.empty()) {
        // A folder opens as a stream that reads as empty: it would pass as a script without steps.
        std::error_code ec;
        // With the error code this does not throw. A path that does not exist gives false and is
        // reported by the failed open below.
        if (std::filesystem::is_directory(options.script_file, ec))
            return give_up(options.script_file + ": cannot be read: it is a folder, not a script file");
        std::ifstream in(options.script_file, std::ios::binary);
        if (!in) return give_up(options.script_file + ": cannot be read");
        std::stringstream buffer;
        buffer << in.rdbuf();
        if (in.bad()) return give_up(options.script_file + ": cannot be read");
        text = buffer.str();
    }
    auto parsed = parse_script(text, options.script_file);
    if (auto* bad = std::get_if<ScriptError>(&parsed)) return give_up(bad->message);

    auto read = Settings::read_file(options.settings_file);
    if (auto* bad = std::get_if<SettingsError>(&read)) return give_up(bad->message);
    const Settings settings = std::get<Settings>(std::move(read));

    const Registry& registry = game_registry();
    std::vector<SceneError> errors;
    auto library = SceneLibrary::load(options.scenes_dir, registry, settings, errors);
    if (!errors.empty() || !library) {
        std::string message;
        for (const SceneError& e : errors) message += (message.empty() ? "" : "\n") + options.scenes_dir + "/" + e.text();
        // A library can also be missing without any listed error; the folder itself is named then.
        return give_up(message.empty() ? options.scenes_dir + ": cannot be read" : message);
    }

    // The order of these locals matters. They are destroyed in reverse, so the game goes first,
    // while the library, settings, runner and recorder that it or its callbacks refer to are still
    // there.
    Recorder recorder(Recorder::header_for(options.seed, options.scenes_dir, options.settings_file));
    Listeners listeners(recorder, options.listener);
    // The crash report keeps a pointer to this local, which is why it is cleared again after the
    // run.
    CrashReport::set_recorder(&recorder);
    SimRunner runner(std::get<Script>(std::move(parsed)), out, options.quiet, listeners, options.host, options.pilot,
                     options.summary);
    runner.print_info(options.print_info);
    GameOptions game_options;
    game_options.prefs_path = options.prefs_path;
    game_options.seed = options.seed;
    game_options.nav_cache_dir = default_nav_cache_dir();
    game_options.log_sink = [&runner, &options](LogLevel level, std::string_view line) {
        // Comes before the level test, so the crash report also gets lines that the run leaves
        // out.
        CrashReport::keep_log_line(level, line);
        // Lines below the chosen level never reach the runner, so no `expect event` can see them.
        // That differs from print_info, which only keeps lines from being printed.
        if (level < options.log_level) return;
        runner.log_line(level, line);
        if (options.log_copy) options.log_copy(level, line);
    };
    Game game(registry, *library, settings, std::move(game_options));
    runner.attach(game);
    const int verdict = runner.run();
    CrashReport::set_recorder(nullptr);
    // A recording that cannot be written replaces the verdict with 2, even when every check
    // passed; the summary line has been printed by then.
    if (!options.record_file.empty() && !recorder.write_file(options.record_file)) {
        err << "roadbound: cannot write the recording to " << options.record_file << '\n';
        return 2;
    }
    return verdict;
}

}  // namespace rb
