/*
 * Turns the command line into one command and the exit status of its run. getopt fills three
 * option sets side by side, for headless runs, the window and the playtest, because the command
 * may stand after its options. When the options are read, the first remaining word picks the
 * command, and the settings shared between the sets are copied over just before it runs. The
 * window itself comes in as a function, so a build without one passes null and gets the demo by
 * default. A play that finds no display falls back on that same demo, unless an option was given
 * that needs the window.
 */
#include "app/cli.h"

#include <getopt.h>

#include <charconv>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/data_paths.h"
#include "app/demo_pictures.h"
#include "app/flow_check.h"
#include "app/log_file.h"
#include "app/play_options.h"
#include "app/playtest.h"
#include "app/replay.h"
#include "app/sim_runner.h"
#include "engine/prefs.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"

namespace rb {

namespace {

// Printed by --help with the key bindings after it. Nothing ties this text to the option table in
// run_command_line, so an option added there has to be described here by hand. The raw string ends
// at the first closing bracket followed by a double quote, so that pair cannot occur in the text.
constexpr const char* usage = R"(Usage: roadbound [COMMAND] [OPTION]...
A single-player 3D driving game.

Commands:
  play          open the game's window (the default); without a display, say so and
                run the demo instead
  demo          boot the game headless into the play scene and print its transcript
  sim SCRIPT    play a scenario script headless, print the transcript and check its
                expectations; exit 0 when all held, 1 when one failed, 2 when the
                script, a scene or the settings could not be read
  check         read the settings, every scene and template, and report every error,
                and every scene a player could not leave for the main menu
  replay FILE   run a recording again headless and compare its state every second of
                game time; exit 0 when identical, 1 when it diverged, 2 when the file
                is not a recording of these scenes, settings and version
  replay --steps FILE
                print the recording's inputs as the scenario script that repeats them
  playtest      play every level kind from the first start to a win and to a loss with
                a player's inputs only, record and replay each run; exit 0 when all
                passed, 1 when one failed

Options:
      --scenes DIR       the folder holding build.json (default: the game's scenes)
      --settings FILE    deployment settings (default: the game's config/settings.json)
      --prefs FILE       the preference store; :memory: keeps nothing (sim and demo
                         default to :memory:)
      --seed N           seed of the random numbers (default 1)
      --record FILE      sim, demo, play: write a recording of the run to FILE,
                         which 'roadbound replay FILE' runs again headless
      --quiet            print only failures and the summary line
      --log-level LEVEL  the least diagnostic lines shown and logged: error, warning
                         or info (the default)
      --out DIR          playtest: where the recordings and transcripts go
      --kind NAME        playtest: only this level kind
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Window options (play):
      --fullscreen       fill the screen
      --no-vsync         draw as fast as the machine can
      --size WxH         the window's size (default 1280x720)
      --frames N         stop after N frames of 1/60 s each
      --screenshot FILE  write the last frame drawn as a PNG picture
      --script FILE      drive the window with a scenario script (see sim); clicks
                         press the button's place on the screen
      --stats            print the time to the first frame and the frame rate
  demo --screenshots DIR also save pictures of the menu, the level selection and
                         a driving view into DIR (needs a display or xvfb-run)

Files:
  $XDG_DATA_HOME/roadbound/prefs.sqlite3   progress, cash and settings
  $XDG_STATE_HOME/roadbound/logs/          a log of each play session with times,
                                           the last 5 kept (attach one to a report)
  $XDG_STATE_HOME/roadbound/crashes/       a report folder for each crash
  (unset: ~/.local/share and ~/.local/state)
)";

// The demo: the game's boot through the loading scene into the play scene.
constexpr const char* demo_script = R"(# boot into the play scene, as a level start from the menus leaves the store
pref set Key_Loading 2
pref set Key_LevelType 1
open 0
wait 3.5
expect scene 2
)";

// The demo's last line, in place of a test's summary.
std::string demo_summary(int status) {
    // The statuses are those of a scenario run: 0 when the expectations held, 1 when one failed.
    // Whatever else comes back is taken as data that could not be read.
    if (status == 0) return "demo finished: the game booted through the loading scene into a level";
    if (status == 1) return "demo stopped: the game did not reach a level (see the lines above)";
    return "demo not started: the game's data could not be read (see the message above)";
}

// The command line as typed, for the head of the log.
std::string command_line(int argc, char** argv) {
    std::string line;
    // Words are joined with single spaces and no quoting, so an argument that holds a space looks
    // like two in the log.
    for (int i = 0; i < argc; ++i) line += (i ? " " : "") + std::string(argv[i]);
    return line;
}

// Works in two stages, since the flow between scenes can be followed only once they have loaded.
// Errors go to stderr and give 1; the count of scenes goes to stdout and gives 0.
int check(const std::string& scenes_dir, const std::string& settings_file) {
    auto read = Settings::read_file(settings_file);
    // Unreadable settings end the check at once, because loading the scenes needs them.
    if (auto* bad = std::get_if<SettingsError>(&read)) {
        std::cerr << bad->message << '\n';
        return 1;
    }
    const Settings settings = std::get<Settings>(std::move(read));
    std::vector<SceneError> errors;
    auto library = SceneLibrary::load(scenes_dir, game_registry(), settings, errors);
    for (const SceneError& e : errors) std::cerr << scenes_dir << "/" << e.text() << '\n';
    // Testing the pointer too keeps the dereference below from meeting a null library.
    if (!errors.empty() || !library) {
        std::cerr << errors.size() << (errors.size() == 1 ? " error\n" : " errors\n");
        return 1;
    }
    // The scenes read cleanly; now whether they hold together as a game.
    const std::vector<SceneError> dead_ends = check_flow(*library);
    for (const SceneError& e : dead_ends) std::cerr << scenes_dir << "/" << e.text() << '\n';
    if (!dead_ends.empty()) {
        std::cerr << dead_ends.size() << (dead_ends.size() == 1 ? " error\n" : " errors\n");
        return 1;
    }
    int scenes = 0;
    // has_scene adds 0 or 1, so a place in the build list without a scene is not counted: five
    // places with one empty give 4.
    for (int i = 0; i < library->build_size(); ++i) scenes += library->has_scene(i);
    std::cout << scenes_dir << ": " << scenes << " scenes read, no errors\n";
    return 0;
}

// The whole word must be digits: "60" gives 60, while "60x", "-5", an empty word and a number too
// large for 64 bits are refused. After "60x" the 60 is already in `out`, so a caller must not use
// it when this returns false.
bool parse_count(const std::string& option, const char* text, std::uint64_t& out) {
    const std::string word = text;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    if (ec == std::errc() && end == word.data() + word.size()) return true;
    std::cerr << "roadbound: " << option << " takes a whole number, not '" << word << "'\n";
    return false;
}

// Splits at the first 'x' and reads each side to its end. "1280x720" has its 'x' at position 4 and
// gives 1280 and 720; "1280x720x2" fails because the second number stops at the next 'x'. The
// results are written only when both sides pass, so a refused size leaves the caller's defaults
// alone.
bool parse_size(const char* text, int& width, int& height) {
    const std::string word = text;
    const std::size_t x = word.find('x');
    int w = 0, h = 0;
    if (x != std::string::npos) {
        auto [wend, wec] = std::from_chars(word.data(), word.data() + x, w);
        auto [hend, hec] = std::from_chars(word.data() + x + 1, word.data() + word.size(), h);
        if (wec == std::errc() && hec == std::errc() && wend == word.data() + x && hend == word.data() + word.size() && w >= 64 &&
            h >= 64 && w <= 16384 && h <= 16384) {
            width = w;
            height = h;
            return true;
        }
    }
    std::cerr << "roadbound: --size takes WIDTHxHEIGHT (64 to 16384 each), not '" << word << "'\n";
    return false;
}

}  // namespace

// Returns the process's exit status; a command line that makes no sense gives 2 before any command
// runs. `play` may be null.
int run_command_line(int argc, char** argv, PlayFunction play) {
    // Numbered from 1000 so that no long option can be mistaken for a character getopt_long
    // returns, such as 'h', 'V' or the '?' of an error.
    enum {
        opt_scenes = 1000, opt_settings, opt_prefs, opt_seed, opt_quiet, opt_record, opt_fullscreen, opt_no_vsync, opt_size,
        opt_frames, opt_screenshot, opt_script, opt_stats, opt_screenshots, opt_out, opt_kind, opt_steps, opt_log_level
    };
    // The null flag in each row makes getopt_long return the row's last value, and the row of
    // zeros ends the table. Unambiguous beginnings of names are accepted too, while an exact name
    // wins over a longer one: --screenshot is not confused with --screenshots.
    static const option long_options[] = {
        {"scenes", required_argument, nullptr, opt_scenes},   {"settings", required_argument, nullptr, opt_settings},
        {"prefs", required_argument, nullptr, opt_prefs},     {"seed", required_argument, nullptr, opt_seed},
        {"quiet", no_argument, nullptr, opt_quiet},           {"record", required_argument, nullptr, opt_record},
        {"fullscreen", no_argument, nullptr, opt_fullscreen}, {"no-vsync", no_argument, nullptr, opt_no_vsync},
        {"size", required_argument, nullptr, opt_size},       {"frames", required_argument, nullptr, opt_frames},
        {"screenshot", required_argument, nullptr, opt_screenshot}, {"script", required_argument, nullptr, opt_script},
        {"stats", no_argument, nullptr, opt_stats},           {"screenshots", required_argument, nullptr, opt_screenshots},
        {"out", required_argument, nullptr, opt_out},         {"kind", required_argument, nullptr, opt_kind},
        {"steps", no_argument, nullptr, opt_steps},
        {"log-level", required_argument, nullptr, opt_log_level},
        {"help", no_argument, nullptr, 'h'},                  {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    SimOptions sim;
    sim.scenes_dir = default_scenes_dir();
    sim.settings_file = default_settings_file();
    PlayOptions window;
    bool prefs_given = false;
    bool window_only = false;  // an option that means nothing without the window
    std::string pictures_dir;
    PlaytestOptions playtest;
    bool steps = false;
    // Before getopt, which reorders argv.
    const std::string typed = command_line(argc, argv);
    // getopt keeps its place in this global; setting it makes a further call in the same process
    // start at the first argument again.
    optind = 1;
    for (;;) {
        // Words that are not options are moved to the end of argv as this goes, so "demo --seed 7"
        // and "--seed 7 demo" mean the same.
        const int c = getopt_long(argc, argv, "hV", long_options, nullptr);
        if (c == -1) break;
        switch (c) {
            case opt_scenes: sim.scenes_dir = optarg; break;
            case opt_settings: sim.settings_file = optarg; break;
            case opt_prefs:
                sim.prefs_path = optarg;
                // Remembered apart from the path, because play picks its own default store when
                // none was named.
                prefs_given = true;
                break;
            case opt_seed: {
                const std::string text = optarg;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), sim.seed);
                // Both tests are needed: "12abc" reads as 12 without an error, and only the end
                // position shows the leftover letters.
                if (ec != std::errc() || end != text.data() + text.size()) {
                    std::cerr << "roadbound: --seed takes a whole number, not '" << text << "'\n";
                    return 2;
                }
                break;
            }
            case opt_quiet: sim.quiet = true; break;
            case opt_record: sim.record_file = optarg; break;
            // The options for the window's look do not set window_only, so they neither stop the
            // fallback to the demo nor make another command fail.
            case opt_fullscreen: window.fullscreen = window.window_given = true; break;
            case opt_no_vsync:
                window.vsync = false;
                window.window_given = true;
                break;
            case opt_size:
                if (!parse_size(optarg, window.width, window.height)) return 2;
                window.window_given = true;
                break;
            case opt_frames:
                if (!parse_count("--frames", optarg, window.frames)) return 2;
                // Asks for something only a window can do, so the run is refused rather than
                // replaced by the demo.
                window_only = true;
                break;
            case opt_screenshot:
                window.screenshot = optarg;
                window_only = true;
                break;
            case opt_script:
                window.script = optarg;
                window_only = true;
                break;
            case opt_stats: window.stats = true; break;
            case opt_screenshots: pictures_dir = optarg; break;
            case opt_out: playtest.out_dir = optarg; break;
            case opt_kind: playtest.kind = optarg; break;
            case opt_steps: steps = true; break;
            case opt_log_level:
                // Both sets get the level, since the command is not yet known and play may still
                // end in the headless demo. An unknown name leaves the if and falls to the error
                // below.
                if (const auto level = LogFile::parse_level(optarg)) {
                    sim.log_level = *level;
                    window.log_level = *level;
                    break;
                }
                std::cerr << "roadbound: --log-level takes error, warning or info, not '" << optarg << "'\n";
                return 2;
            // Answers at once, so options after it are not looked at, but a bad value before it
            // has already ended the call with 2.
            case 'h': std::cout << usage << '\n' << play_bindings; return 0;
            case 'V': std::cout << "roadbound " << ROADBOUND_VERSION << '\n'; return 0;
            // getopt_long has by now printed what was wrong with the option, so only the hint is
            // added.
            default: std::cerr << "Try 'roadbound --help' for more information.\n"; return 2;
        }
    }
    // optind now stands at the first word that is not an option: words[0] is the command and the
    // rest are its arguments.
    std::vector<std::string> words(argv + optind, argv + argc);
    const std::string command = words.empty() ? (play ? "play" : "demo") : words[0];
    CrashReport::install(ROADBOUND_VERSION);
    const std::unique_ptr<CrashDrill> drill = CrashDrill::from_environment();
    // The listener is a borrowed pointer; `drill` owns the object and has to outlive every run
    // started below.
    sim.listener = drill.get();
    // Shared by the demo command and by play without a display. It captures by reference, so it
    // sees what is set in `sim` later, such as the log copy.
    auto run_demo = [&]() {
        sim.script_file = "demo";
        sim.script_text = demo_script;
        sim.summary = demo_summary;
        const int status = run_sim(sim, std::cout, std::cerr);
        if (pictures_dir.empty()) return status;
        const int pictures = save_demo_pictures(pictures_dir, sim);
        // A failed run outranks the pictures: run 1 and pictures 0 give 1. The pictures' status
        // counts only after a run that gave 0.
        return status != 0 ? status : pictures;
    };
    if (command == "play" && words.size() <= 1) {
        if (!play) {
            std::cerr << "roadbound: this build has no window; try 'roadbound demo'\n";
            return 2;
        }
        window.scenes_dir = sim.scenes_dir;
        window.settings_file = sim.settings_file;
        // A player's run keeps their progress; a scripted run keeps nothing unless told.
        window.prefs_path = prefs_given ? sim.prefs_path : window.script.empty() ? Prefs::default_path() : ":memory:";
        window.seed = sim.seed;
        window.quiet = sim.quiet;
        window.record_file = sim.record_file;
        // A session's lines are kept in a file a player can attach to a report.
        std::string log_error;
        // Shared with the window's copy of the options: in a browser the game's frames, and their
        // lines, come after this call has returned.
        const std::shared_ptr<LogFile> log = LogFile::open(LogFile::default_folder(), log_error);
        // A missing log is no reason not to play: the failure is reported and the game goes on,
        // which is why later uses of `log` test it first.
        if (log) {
            CrashReport::set_log_file(log->path());
            log->write(LogLevel::info, std::string("roadbound ") + ROADBOUND_VERSION + ": " + typed);
            // Captured by value, so the copied function keeps the file open by itself. `sim` gets
            // the same function so that the fallback demo writes to the same log.
            window.log_copy = [log](LogLevel level, std::string_view line) { log->write(level, line); };
            sim.log_copy = window.log_copy;
        } else {
            std::cerr << "roadbound: no log file: " << log_error << '\n';
        }
        // Hands the status back unchanged, so it can wrap each return from here on and the log
        // ends with the result.
        auto finish = [&log](int status) {
            if (log) log->write(LogLevel::info, "finished with status " + std::to_string(status));
            return status;
        };
        const int status = play(window);
        // play_no_display is a signal to this function and not an exit status; any other value is
        // the final result.
        if (status != play_no_display) return finish(status);
        // Pictures and scripts need the window; a plain start falls back on the demo.
        if (window_only) {
            // The leading semicolon carries on a message already begun on stderr.
            std::cerr << "; --frames, --screenshot and --script need one\n";
            return finish(2);
        }
        std::cerr << "; running the headless demo instead\n";
        if (log) log->write(LogLevel::warning, "no display: running the headless demo instead");
        // The demo runs before finish writes its line. It uses the preference path in `sim`, not
        // the player's default store chosen for the window.
        return finish(run_demo());
    }
    // Reached by commands other than play: "demo --frames 10" stops here with 2 instead of quietly
    // ignoring the option.
    if (window_only) {
        std::cerr << "roadbound: --frames, --screenshot and --script belong to play\n";
        return 2;
    }
    if (command == "sim" && words.size() == 2) {
        sim.script_file = words[1];
        return run_sim(sim, std::cout, std::cerr);
    }
    if (command == "replay" && words.size() == 2) {
        // Filled by position, so the order must match the fields of the replay options. The seed
        // and preference path given here are not passed on.
        return run_replay({words[1], sim.scenes_dir, sim.settings_file, steps}, std::cout, std::cerr);
    }
    if (command == "playtest" && words.size() == 1) {
        playtest.scenes_dir = sim.scenes_dir;
        playtest.settings_file = sim.settings_file;
        return run_playtest(playtest, std::cout, std::cerr);
    }
    if (command == "check" && words.size() == 1) return check(sim.scenes_dir, sim.settings_file);
    // No words at all also lands here, when the build has no window and the command defaulted to
    // demo.
    if (command == "demo" && words.size() <= 1) return run_demo();
    // sim and replay get this far only with the wrong number of words, so they are told what they
    // take.
    std::cerr << "roadbound: "
              << (command == "sim"      ? "sim takes one SCRIPT"
                  : command == "replay" ? "replay takes one FILE"
                                        : "unknown command '" + command + "'")
              << "\nTry 'roadbound --help' for more information.\n";
    return 2;
}

}  // namespace rb
