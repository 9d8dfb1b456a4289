#include "app/cli.h"

#include <getopt.h>

#include <charconv>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/data_paths.h"
#include "app/replay.h"
#include "app/sim_runner.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "game/register_game_types.h"

namespace rb {

namespace {

constexpr const char* usage = R"(Usage: roadbound [COMMAND] [OPTION]...
A single-player 3D driving game.

Commands:
  demo          boot the game headless into the play scene and print its transcript
                (the default)
  sim SCRIPT    play a scenario script headless, print the transcript and check its
                expectations; exit 0 when all held, 1 when one failed, 2 when the
                script, a scene or the settings could not be read
  check         read the settings, every scene and template, and report every error
  replay FILE   run a recording again headless and compare its state every second of
                game time; exit 0 when identical, 1 when it diverged, 2 when the file
                is not a recording of these scenes, settings and version

Options:
      --scenes DIR       the folder holding build.json (default: the game's scenes)
      --settings FILE    deployment settings (default: the game's config/settings.json)
      --prefs FILE       the preference store; :memory: keeps nothing (sim and demo
                         default to :memory:)
      --seed N           seed of the random numbers (default 1)
      --record FILE      sim, demo: write a recording of the run to FILE
      --quiet            print only failures and the summary line
  -h, --help             show this help and exit
  -V, --version          show the version and exit
)";

// The demo: the game's boot through the loading scene into the play scene.
constexpr const char* demo_script = R"(# boot into the play scene, as a level start from the menus leaves the store
pref set Key_Loading 2
pref set Key_LevelType 1
open 0
wait 3.5
expect scene 2
)";

int check(const std::string& scenes_dir, const std::string& settings_file) {
    auto read = Settings::read_file(settings_file);
    if (auto* bad = std::get_if<SettingsError>(&read)) {
        std::cerr << bad->message << '\n';
        return 1;
    }
    const Settings settings = std::get<Settings>(std::move(read));
    std::vector<SceneError> errors;
    auto library = SceneLibrary::load(scenes_dir, game_registry(), settings, errors);
    for (const SceneError& e : errors) std::cerr << scenes_dir << "/" << e.text() << '\n';
    if (!errors.empty() || !library) {
        std::cerr << errors.size() << (errors.size() == 1 ? " error\n" : " errors\n");
        return 1;
    }
    int scenes = 0;
    for (int i = 0; i < library->build_size(); ++i) scenes += library->has_scene(i);
    std::cout << scenes_dir << ": " << scenes << " scenes read, no errors\n";
    return 0;
}

}  // namespace

int run_command_line(int argc, char** argv) {
    enum { opt_scenes = 1000, opt_settings, opt_prefs, opt_seed, opt_quiet, opt_record };
    static const option long_options[] = {
        {"scenes", required_argument, nullptr, opt_scenes}, {"settings", required_argument, nullptr, opt_settings},
        {"prefs", required_argument, nullptr, opt_prefs},   {"seed", required_argument, nullptr, opt_seed},
        {"quiet", no_argument, nullptr, opt_quiet},         {"help", no_argument, nullptr, 'h'},
        {"record", required_argument, nullptr, opt_record},
        {"version", no_argument, nullptr, 'V'},             {nullptr, 0, nullptr, 0},
    };
    SimOptions sim;
    sim.scenes_dir = default_scenes_dir();
    sim.settings_file = default_settings_file();
    optind = 1;
    for (;;) {
        const int c = getopt_long(argc, argv, "hV", long_options, nullptr);
        if (c == -1) break;
        switch (c) {
            case opt_scenes: sim.scenes_dir = optarg; break;
            case opt_settings: sim.settings_file = optarg; break;
            case opt_prefs: sim.prefs_path = optarg; break;
            case opt_seed: {
                const std::string text = optarg;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), sim.seed);
                if (ec != std::errc() || end != text.data() + text.size()) {
                    std::cerr << "roadbound: --seed takes a whole number, not '" << text << "'\n";
                    return 2;
                }
                break;
            }
            case opt_quiet: sim.quiet = true; break;
            case opt_record: sim.record_file = optarg; break;
            case 'h': std::cout << usage; return 0;
            case 'V': std::cout << "roadbound " << ROADBOUND_VERSION << '\n'; return 0;
            default: std::cerr << "Try 'roadbound --help' for more information.\n"; return 2;
        }
    }
    std::vector<std::string> words(argv + optind, argv + argc);
    const std::string command = words.empty() ? "demo" : words[0];
    CrashReport::install(ROADBOUND_VERSION);
    const std::unique_ptr<CrashDrill> drill = CrashDrill::from_environment();
    sim.listener = drill.get();
    if (command == "sim" && words.size() == 2) {
        sim.script_file = words[1];
        return run_sim(sim, std::cout, std::cerr);
    }
    if (command == "replay" && words.size() == 2) {
        return run_replay({words[1], sim.scenes_dir, sim.settings_file}, std::cout, std::cerr);
    }
    if (command == "check" && words.size() == 1) return check(sim.scenes_dir, sim.settings_file);
    if (command == "demo" && words.size() <= 1) {
        sim.script_file = "demo";
        sim.script_text = demo_script;
        return run_sim(sim, std::cout, std::cerr);
    }
    std::cerr << "roadbound: "
              << (command == "sim"      ? "sim takes one SCRIPT"
                  : command == "replay" ? "replay takes one FILE"
                                        : "unknown command '" + command + "'")
              << "\nTry 'roadbound --help' for more information.\n";
    return 2;
}

}  // namespace rb
