#include "app/desktop/play.h"

#include <SDL.h>
#include <glm/trigonometric.hpp>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <variant>
#include <vector>

#include "app/crash_report.h"
#include "app/data_paths.h"
#include "app/desktop/ad_cards.h"
#include "app/desktop/audio_output.h"
#include "app/desktop/gl.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/input_mapper.h"
#include "app/desktop/pad_mappings.h"
#include "app/desktop/settings_apply.h"
#include "app/desktop/ui_layer.h"
#include "app/desktop/window.h"
#include "app/input_steps.h"
#include "app/recorder.h"
#include "app/sim_runner.h"
#include "engine/game.h"
#include "engine/render/camera.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/ui/steering_wheel.h"
#include "game/register_game_types.h"
#include "kits/adnet/ad_network.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "app/web/page.h"
#endif

namespace rb {

namespace {

using WallClock = std::chrono::steady_clock;

// The clear colour of a scene without a camera.
const glm::vec4 no_camera_colour{0.07f, 0.09f, 0.13f, 1.0f};

bool write_png(const std::string& file, int width, int height, std::string& error) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom-up; PNG's top-down.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(file.c_str(), width, height, 3, pixels.data(), width * 3)) {
        error = file + ": cannot be written";
        return false;
    }
    return true;
}

// Every line goes to a crash report's copy; those at the level asked for to the log file. The
// terminal the player started the game from shows warnings and errors alone: the game's info
// lines are for the log.
Log::Sink log_sink_for(const PlayOptions& options) {
    return [&options](LogLevel level, std::string_view line) {
        CrashReport::keep_log_line(level, line);
        if (level < options.log_level) return;
        const char* prefix = level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "";
        if (level != LogLevel::info) std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
        if (options.log_copy) options.log_copy(level, line);
    };
}

// A failure is told on standard error and kept in the log, where a player who started the game
// from a menu finds it.
void report(const PlayOptions& options, const std::string& message) {
    std::cerr << message << '\n';
    if (options.log_copy) options.log_copy(LogLevel::error, message);
}

// Everything on screen, and the loop that runs the game in it.
class Desktop : public ScriptHost {
public:
    Desktop(const PlayOptions& options, std::unique_ptr<Window> window)
        : options_(options), window_(std::move(window)), settings_(options.window_given) {
        log_.set_sink(log_sink_for(options_));
    }

    // The drawing's and the sound's own lines go to `log_`, which lives as long as they do.
    bool start(std::string& error) {
        const Log& log = log_;
        renderer_ = std::make_unique<GlRenderer>(options_.scenes_dir, log);
        if (!renderer_->init(error)) return false;
        const std::string font = default_font_file();
        if (font.empty()) log.warning("no TrueType font found (fonts-dejavu-core); the UI draws with its small built-in font");
        ui_ = std::make_unique<UiLayer>(*renderer_, font);
        ui_->load_fonts();
        mapper_.set_screen_claims([this](const glm::vec2& at) {
            int w = 0, h = 0, ww = 0, wh = 0;
            window_->drawable_size(w, h);
            window_->window_size(ww, wh);
            const glm::vec2 pixels_per_unit(ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f,
                                            wh > 0 ? static_cast<float>(h) / static_cast<float>(wh) : 1.0f);
            return ui_->pressable_at(at * pixels_per_unit);
        });
        window_->start_imgui();
        for (const std::string& line : window_->pad_mapping_notes()) log.info(line);
        std::string sound_error;
        audio_ = AudioOutput::open(sound_error);
        if (!audio_) log.warning("no sound: " + sound_error);
        return true;
    }

    // ScriptHost: the run has started. Every input from here on goes to the game through
    // `steps_`, which tells the run (its recording) what it was.
    void attach(Game& game, RunListener& run) override {
        game_ = &game;
        run_ = &run;
        steps_.attach(game, run);
        // The simulated networks behave as a player's: the video is ready, the viewer decides.
        steps_.window_ads();
        cards_.on_viewer_close([this](adnet::ShowResult result) { steps_.ad_closed(result); });
        adnet::AdNetwork::of(game).set_presenter(&cards_);
    }

    // ScriptHost: after every frame a script runs. A script sets the axes and keys itself; only
    // the pointers come through the mapper, gathered before the widgets see them.
    void framed(Game& game) override {
        mapper_.refresh_pointers();
        show(game);
    }

    void click(Entity& entity) override {
        steering_ = false;
        glm::vec4 area;
        if (!ui_->window_rect(entity, area)) {
            game_->log().warning("click: " + entity.name() + " is not on screen; the press lands on whatever is there");
            area = {-10, -10, 1, 1};
        }
        press_at({area.x + area.z * 0.5f, area.y + area.w * 0.5f});
    }

    void hold(Entity& entity, bool down) override {
        steering_ = false;
        glm::vec4 area;
        if (!ui_->window_rect(entity, area)) {
            game_->log().warning("hold: " + entity.name() + " is not on screen; the pointer goes down on whatever is there");
            area = {-10, -10, 1, 1};
        }
        // The pointer stays where it is until the next hold or click moves it.
        mapper_.script_pointer({area.x + area.z * 0.5f, area.y + area.w * 0.5f}, down);
    }

    void steer(Entity& entity, bool up, float degrees) override {
        const auto* wheel = entity.get_component<SteeringWheel>();
        glm::vec4 area;
        if (!ui_->window_rect(entity, area)) {
            game_->log().warning("steer: " + entity.name() + " is not on screen; the pointer goes down on whatever is there");
            area = {-10, -10, 1, 1};
        }
        const glm::vec2 centre(area.x + area.z * 0.5f, area.y + area.w * 0.5f);
        const float reach = std::min(area.z, area.w) * 0.375f;
        const auto rim = [&](float from_top) {
            const float a = glm::radians(from_top);
            return centre + reach * glm::vec2(std::sin(a), -std::cos(a));
        };
        if (up) {
            mapper_.script_pointer(steer_at_, false);
            steering_ = false;
            return;
        }
        // Taken at the top of the rim, then dragged round by the turn still to make (within a
        // half turn either way, which a frame's drag can tell apart).
        if (!steering_) {
            steer_base_ = wheel ? wheel->angle() : 0.0f;
            // The one scripted pointer lets go of what it held before it takes the wheel.
            mapper_.script_pointer(rim(0.0f), false);
            mapper_.script_pointer(rim(0.0f), true);
            steering_ = true;
        }
        steer_at_ = rim(std::clamp(degrees - steer_base_, -170.0f, 170.0f));
        mapper_.script_pointer(steer_at_, true);
    }

    void close_ad() override {
        const AdCards::Card* card = cards_.top();
        if (!card) return;
        int w = 0, h = 0;
        window_->drawable_size(w, h);
        const AdCards::Layout l = AdCards::layout(w, h);
        const glm::vec4 button = card->kind != AdCards::Kind::video                            ? l.close
                                 : adnet::AdNetwork::of(*game_).video_result() == adnet::ShowResult::finished ? l.watch
                                                                                                 : l.skip;
        press_at({button.x + button.z * 0.5f, button.y + button.w * 0.5f});
    }

    void finished(Game& game) override {
        redraw_for_screenshot(game);
        if (audio_) audio_->silence();
    }

    // From the first scene until the window closes, the game quits or the frames ran; `run`
    // hears it all (the recording). begin(), then frame() until it says the game is over, then
    // end(): a browser runs each frame from its own loop.
    void begin(Game& game, RunListener& run) {
        run.started(game);
        attach(game, run);
        steps_.open(0);
        last_frame_start_ = WallClock::now();
    }

    bool frame(Game& game, RunListener& run) {
        if (closed_ || game.has_quit() || (options_.frames && frames_run_ == options_.frames)) return false;
        ++frames_run_;
        const auto now = WallClock::now();
        // Counted frames are fixed steps, so runs that stop after N frames are repeatable.
        const float planned = options_.frames ? 1.0f / 60.0f
                                              : std::min(std::chrono::duration<float>(now - last_frame_start_).count(), 0.1f);
        last_frame_start_ = now;
        const DeviceInput devices = mapper_.read();
        // Under a full-screen ad card the game stands still, as on a phone: no game frame,
        // and the devices' input waits (the mouse's motion over the card is let go).
        if (cards_.showing()) {
            show(game);
            return true;
        }
        feed(devices);
        const float dt = run.frame_time(planned);
        game.frame(dt);
        run.framed(dt);
        show(game);
        return true;
    }

    void end(Game& game, RunListener& run) {
        if (!game.has_quit()) redraw_for_screenshot(game);
        if (audio_) audio_->silence();
        run.finished();
    }

    void report_stats(std::ostream& out, WallClock::time_point process_start) const {
        if (!options_.stats || frames_drawn_ == 0) return;
        const double first = std::chrono::duration<double>(first_frame_at_ - process_start).count();
        const double span = std::chrono::duration<double>(last_frame_at_ - scene_first_frame_at_).count();
        out << "first frame drawn " << static_cast<long>(first * 1000.0) << " ms after start\n";
        // The rate of the last scene shown, from its first frame drawn to the last.
        if (scene_frames_ > 1 && span > 0)
            out << "scene " << stats_scene_ << ": " << scene_frames_ - 1 << " frames in " << span << " s: "
                << static_cast<double>(scene_frames_ - 1) / span << " frames per second ("
                << renderer_->last_frame().draw_calls << " draw calls, " << renderer_->last_frame().instances << " instances, "
                << renderer_->last_frame().triangles << " triangles, " << renderer_->last_frame().culled
                << " left out of view, " << renderer_->last_frame().shadow_casters << " shadow casters in the last; graphics quality "
                << renderer_->quality_level() << ")\n";
    }

    const UiLayer& ui() const { return *ui_; }
    const AdCards& cards() const { return cards_; }
    void drawable_size(int& width, int& height) const { window_->drawable_size(width, height); }
    bool screenshot_failed() const { return !screenshot_error_.empty(); }
    const std::string& screenshot_error() const { return screenshot_error_; }

private:
    // The frame just run: its sound, its picture, then the window's events for the next one.
    void show(Game& game) {
        settings_.follow(game, *window_, audio_.get(), mapper_);
        renderer_->set_quality(settings_.applied().quality);
        ui_->set_focus(game.menu_focus().focused());
        if (audio_) audio_->follow(game, listener(game));
        draw(game);
        poll();
    }

    // The devices' axes and keys for the next frame.
    void feed(const DeviceInput& in) {
        for (std::size_t i = 0; i < in.axes.size(); ++i) steps_.axis(DeviceInput::axis_names[i], in.axes[i]);
        for (std::size_t i = 0; i < in.keys.size(); ++i) steps_.key(static_cast<Key>(i), in.keys[i]);
        steps_.press(in.pressed_code);
    }

    // A scripted press at `at` (window pixels): down and up between two game frames, as a tap
    // within one frame, so a script's clicks take no game time, as they take none headless, and
    // a script plays the same game in the window as in the simulator.
    void press_at(const glm::vec2& at) {
        // One pointer: a hold let go of since the last frame comes up where it was first.
        if (mapper_.pointers().primary_down) mapper_.script_pointer(mapper_.pointers().primary, false);
        mapper_.script_pointer(at, true);
        mapper_.script_pointer(at, false);
        framed(*game_);
        mapper_.release_script_pointer();
    }

    static Listener listener(Game& game) {
        const Camera* camera = active_camera(game.scenes());
        if (!camera) return {};
        return {true, camera->transform().position(), camera->transform().right()};
    }

    void poll() {
        int ww = 0, wh = 0;
        window_->window_size(ww, wh);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_QUIT) closed_ = true;
            mapper_.handle(e, ww, wh);
        }
    }

    void draw(Game& game) { render(game, false); }

    void redraw_for_screenshot(Game& game) {
        if (options_.screenshot.empty()) return;
        render(game, true);
    }

    void render(Game& game, bool screenshot) {
        int w = 0, h = 0, ww = 0, wh = 0;
        window_->drawable_size(w, h);
        window_->window_size(ww, wh);
        const Scenes& scenes = game.scenes();
        const Camera* camera = active_camera(scenes);
        if (camera) {
            renderer_->draw(scenes, *camera, w, h);
        } else {
            renderer_->clear(no_camera_colour, w, h);
            if (scenes.index() != warned_scene_) {
                warned_scene_ = scenes.index();
                game.log().warning("scene " + std::to_string(scenes.index()) +
                                   " has no camera: its UI is drawn over a clear colour");
            }
        }
        // Pointers come in window units; GL draws in pixels (they differ on high-density screens).
        scaled_ = mapper_.pointers();
        scaled_.scale({ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f,
                       wh > 0 ? static_cast<float>(h) / static_cast<float>(wh) : 1.0f});
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The widgets are laid out in pixels, not in window units (a phone's are 2 to 3 pixels).
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        ImGui::GetIO().DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
        ImGui::NewFrame();
        // A redraw for a picture presses, holds and lets go of nothing.
        ui_->draw(scenes, camera, w, h, scaled_,
                  screenshot ? UiLayer::Input::frozen : cards_.showing() ? UiLayer::Input::blocked : UiLayer::Input::live, steps_);
        cards_.draw(*ImGui::GetForegroundDrawList(), ImGui::GetIO().Fonts->Fonts.back(), w, h, scaled_);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (screenshot) {
            if (!write_png(options_.screenshot, w, h, screenshot_error_)) return;
        }
        window_->swap();
        last_frame_at_ = WallClock::now();
        if (frames_drawn_++ == 0) first_frame_at_ = last_frame_at_;
        if (scenes.index() != stats_scene_) {
            stats_scene_ = scenes.index();
            scene_frames_ = 0;
            scene_first_frame_at_ = last_frame_at_;
        }
        ++scene_frames_;
    }

    const PlayOptions options_;  // a copy: a browser runs the frames after run_play returned
    Log log_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<GlRenderer> renderer_;  // declared after the window: freed while its context lives
    std::unique_ptr<UiLayer> ui_;
    std::unique_ptr<AudioOutput> audio_;
    InputMapper mapper_;
    SettingsApply settings_;
    // The scripted pointer's drag of a steering wheel: the wheel's angle when it was taken.
    bool steering_ = false;
    float steer_base_ = 0.0f;
    glm::vec2 steer_at_{0.0f};
    InputSteps steps_;
    AdCards cards_;
    Pointers scaled_;
    Game* game_ = nullptr;
    RunListener* run_ = nullptr;
    int warned_scene_ = -2;
    bool closed_ = false;
    std::uint64_t frames_run_ = 0;
    WallClock::time_point last_frame_start_;
    std::uint64_t frames_drawn_ = 0;
    int stats_scene_ = -2;
    std::uint64_t scene_frames_ = 0;
    WallClock::time_point first_frame_at_, last_frame_at_, scene_first_frame_at_;
    std::string screenshot_error_;
};

// A window's game from its first frame to its last: the scenes, the game and its recording,
// kept together on the heap so a browser can run its frames after run_play has returned.
class Session {
public:
    static std::unique_ptr<Session> start(const PlayOptions& options, std::unique_ptr<Desktop> desktop,
                                          WallClock::time_point process_start, int& status) {
        auto read = Settings::read_file(options.settings_file);
        if (auto* bad = std::get_if<SettingsError>(&read)) {
            report(options, bad->message);
            status = 2;
            return nullptr;
        }
        std::unique_ptr<Session> session(new Session(options, std::move(desktop), std::get<Settings>(std::move(read)), process_start));
        std::vector<SceneError> errors;
        session->library_ = SceneLibrary::load(options.scenes_dir, game_registry(), session->settings_, errors);
        if (!errors.empty() || !session->library_) {
            for (const SceneError& e : errors) report(options, options.scenes_dir + "/" + e.text());
            status = 2;
            return nullptr;
        }
        GameOptions game_options;
        game_options.prefs_path = options.prefs_path;
        game_options.seed = options.seed;
        game_options.nav_cache_dir = default_nav_cache_dir();
        // The sink reads the session's own copy of the options, which lives as long as the game.
        game_options.log_sink = log_sink_for(session->options_);
        CrashReport::set_recorder(&session->recorder_);
        session->game_ = std::make_unique<Game>(game_registry(), *session->library_, session->settings_, std::move(game_options));
        session->desktop_->begin(*session->game_, session->recorder_);
        return session;
    }

    // One frame; false once the game is over (nothing was run).
    bool frame() { return desktop_->frame(*game_, recorder_); }
#ifdef __EMSCRIPTEN__
    page::Shown shown() {
        page::Shown s{game_.get(), &desktop_->ui(), &desktop_->cards()};
        desktop_->drawable_size(s.width, s.height);
        return s;
    }
#endif

    // After the last frame: the recording written, the statistics told; the exit status.
    int finish() {
        desktop_->end(*game_, recorder_);
        CrashReport::set_recorder(nullptr);
        int status = 0;
        if (!options_.record_file.empty() && !recorder_.write_file(options_.record_file)) {
            report(options_, "roadbound: cannot write the recording to " + options_.record_file);
            status = 2;
        }
        adnet::AdNetwork::of(*game_).set_presenter(nullptr);
        desktop_->report_stats(std::cout, process_start_);
        if (desktop_->screenshot_failed()) {
            report(options_, "roadbound: " + desktop_->screenshot_error());
            status = 2;
        }
        return status;
    }

private:
    Session(const PlayOptions& options, std::unique_ptr<Desktop> desktop, Settings settings, WallClock::time_point process_start)
        : options_(options),
          desktop_(std::move(desktop)),
          settings_(std::move(settings)),
          recorder_(Recorder::header_for(options.seed, options.scenes_dir, options.settings_file)),
          process_start_(process_start) {}

    PlayOptions options_;
    std::unique_ptr<Desktop> desktop_;
    Settings settings_;
    std::unique_ptr<SceneLibrary> library_;
    Recorder recorder_;
    std::unique_ptr<Game> game_;  // declared last: freed first, while the scenes it plays live
    WallClock::time_point process_start_;
};

#ifdef __EMSCRIPTEN__
// The browser calls this once per display frame; the page ends with the game.
std::unique_ptr<Session> browser_session;
void browser_frame() {
    const bool more = browser_session->frame();
    page::frame_done(more ? browser_session->shown() : page::Shown{});
    if (more) return;
    emscripten_cancel_main_loop();
    browser_session->finish();
    browser_session.reset();
}
#endif

}  // namespace

int run_play(const PlayOptions& options) {
    const auto process_start = WallClock::now();
    std::string error;
    std::unique_ptr<Window> window =
        Window::open(options.width, options.height, options.fullscreen, options.vsync, error, pad_mapping_files(options.scenes_dir));
    if (!window) {
        std::cerr << "roadbound: no display available (" << error << ")";
        return play_no_display;
    }
    auto desktop = std::make_unique<Desktop>(options, std::move(window));
    if (!desktop->start(error)) {
        report(options, "roadbound: the window cannot draw: " + error);
        return 2;
    }
    if (!options.script.empty()) {
        SimOptions sim;
        sim.script_file = options.script;
        sim.scenes_dir = options.scenes_dir;
        sim.settings_file = options.settings_file;
        sim.prefs_path = options.prefs_path;
        sim.seed = options.seed;
        sim.quiet = options.quiet;
        sim.record_file = options.record_file;
        sim.log_level = options.log_level;
        sim.log_copy = options.log_copy;
        sim.print_info = false;
        sim.host = desktop.get();
        const int status = run_sim(sim, std::cout, std::cerr);
        desktop->report_stats(std::cout, process_start);
        if (desktop->screenshot_failed()) {
            report(options, "roadbound: " + desktop->screenshot_error());
            return 2;
        }
        return status;
    }
    int status = 0;
    std::unique_ptr<Session> session = Session::start(options, std::move(desktop), process_start, status);
    if (!session) return status;
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: each display frame runs one game frame, and this returns now.
    browser_session = std::move(session);
    emscripten_set_main_loop(browser_frame, 0, 0);
    return 0;
#else
    while (session->frame()) {
    }
    return session->finish();
#endif
}

}  // namespace rb
