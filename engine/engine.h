// CEngine is the frame of the running program: the window and its fixed
// OpenGL state, the controller, the text layer and the frame pacer, the main
// loop with its game states and hot keys, the world step in its fixed order,
// the drawing in its fixed layer order, and screenshots.
//
// Headless (--headless), the same engine runs without SDL video, OpenGL,
// an audio device or pacing: events come only from push_event, nothing is
// drawn, and passes follow each other as fast as the machine allows. The
// world step is the same in both, so a recording made in a window replays
// headless to the same state.
#pragma once

#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/frame_manager.h"
#include "engine/options.h"
#include "gameplay/enemy_bullet_manager.h"
#include "graphics/text.h"
#include "input/controller.h"
#include "input/recording.h"
#include "script/script.h"

enum EGameState {
    STATE_PLAYING = 1,
    STATE_QUIT = 2,
};

// What a run did, for the report written at exit.
struct SRunTotals {
    long long frames = 0; // world steps run, restarts included
    long long grazes = 0;
    long long hits = 0;
    size_t peak_bullets = 0;
    long long script_errors = 0;
    int restarts = 0;
    std::uint32_t seed = 0;
    // The state_hash after every Nth step (--hash-every N): where two runs
    // part.
    std::vector<std::pair<long long, std::string>> hash_trail;
    // The signal that ended the run (SIGINT, SIGTERM), or 0.
    int interrupted_by = 0;
};

class CEngine {
  public:
    explicit CEngine(const SOptions& options = SOptions());
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    int read_config();
    int write_config();
    // Creates the hero, resets the game state and loads level 1.
    int new_game();
    // Runs passes until the quit state, then writes the recording and the
    // report; returns the process's exit status: 0, or 128 + the signal
    // (SIGINT, SIGTERM) that ended the run.
    int loop();
    // One pass of the main loop: events, a world step while playing, drawing,
    // frame pacing, and a restart that a script or F5 asked for.
    void run_pass();
    void handle_events();
    // One world step.
    void think();
    // Draws the frame (render) and shows it (present): the buffer swap,
    // a screenshot, the enlarged picture of a --scale window.
    void draw();
    void render();
    void present();
    void draw_game();
    int save_screenshot();
    int get_frame() const { return frame; }

    // Handled by the next handle_events like an event from SDL; the only
    // source of events when headless.
    void push_event(const SDL_Event& event);
    // Ends the level at the end of the current pass and starts it again as
    // at start-up (engine_restart, F5 with --debug).
    void request_restart() { restart_requested = true; }
    // Destroys the level's world and builds it again, then starts a game:
    // what a requested restart does at the end of its pass.
    void restart();
    // How the world that built the engine destroys and builds again what
    // belongs to a level (the engine does not build world objects itself).
    void set_level_rebuilder(std::function<void()> rebuild) { rebuild_level = std::move(rebuild); }
    bool is_headless() const { return options.headless; }
    // The run's seed: given, recorded, or taken from the clock.
    std::uint32_t get_seed() const { return totals.seed; }
    const SOptions& get_options() const { return options; }
    const SRunTotals& get_totals() const { return totals; }
    // The engine's side of the bullet pass, for benchmarks that run it alone.
    const SBulletPassHooks& get_bullet_hooks() const { return bullet_hooks; }
    // The report of the run so far, as one JSON object.
    std::string report() const;

    SDL_Surface* get_screen() const { return screen; }
    unsigned get_ui_texture() const { return ui_texture; }
    int get_width() const { return width; }
    int get_height() const { return height; }
    int get_depth() const { return depth; }
    int get_fullscreen() const { return fullscreen; }

    // The engine's parts; tests reach into them (a pacer on their own clock,
    // a label of their own, keys held on the controller).
    std::unique_ptr<CFrameManager> frame_manager;
    std::unique_ptr<CController> controller;
    std::unique_ptr<CText> text;
    // The game's state: the hot keys and window events set these, the
    // script functions god mode and the lockdown (through their controls),
    // and tests set them directly to try each state.
    int game_state = STATE_PLAYING;
    bool active = true;
    bool screenshot_requested = false;
    bool paused = false;
    bool weapon_lockdown = false;
    int god_mode = 0;

  private:
    // Written by the engine alone.
    SDL_Surface* screen = nullptr;
    unsigned ui_texture = 0;
    int frame = 0;
    int width = 640;
    int height = 480;
    int depth = 32;
    int fullscreen = 0;

    // Hands the script host what the options say of it (diagnostics, the
    // memory limit); at start-up and at every restart.
    void configure_script();
    // Seeds the scripts' randomness, runs "init" and "hero", takes the font
    // and makes the two fps labels; at start-up and at every restart.
    void load_start_up();
    // Opens the window and sets the fixed OpenGL state.
    void open_window();
    void draw_panel() const;
    // Draws the 640 x 480 frame over the whole window of a --scale above 1.
    void draw_scaled() const;
    // The controller state of this step: recorded, replayed or live.
    SControllerState step_input();
    void handle_event(const SDL_Event& event);
    // After each pass of the loop: the limits of --frames, of a replay and,
    // headless, the end of the level end the run as Escape would.
    void check_run_end();
    // Adds the counts of the bullet manager and the script host, which a
    // restart replaces, to the totals.
    void collect_totals();

    // What the bullet pass and the script functions reach of the engine.
    void make_hooks();

    SOptions options;
    SBulletPassHooks bullet_hooks;
    SGameControls controls;
    std::function<void()> rebuild_level;
    bool owns_sdl = false;
    bool panel_opaque = false;
    unsigned scaled_texture = 0;
    bool restart_requested = false;
    std::deque<SDL_Event> pending_events;
    std::unique_ptr<CInputRecorder> recorder;
    std::unique_ptr<CInputReplay> replay;
    SRunTotals totals;
    std::chrono::steady_clock::time_point started;
    // Pixels of the frame being presented, read before the swap so the file
    // holds exactly what went on screen.
    std::unique_ptr<unsigned char[]> screenshot_pixels;
};

namespace game {
// The engine: window, main loop, world step, drawing. A world object: defined, built and destroyed
// in engine/world.cpp (in the fixed order given there), null before it is built.
extern CEngine* engine;
} // namespace game
