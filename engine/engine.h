// CEngine runs frames: the main loop with its game states, the world step
// in its fixed order (think), the drawing in its fixed layer order
// (render), the hot keys, building levels for what the game session was
// asked for, and the totals of the run for its report. It owns the
// controller, the text layer, the frame pacer and the screens' controller;
// everything else it reaches in its CWorld.
//
// The step takes a controller state and never asks where it came from:
// the run's input (session/run_input.h) hands it the live or the replayed
// state and keeps it in the recording; the screens' actions are the screen
// controller's (session/screen_controller.h); the rules of play around the
// scripts are gameplay's (gameplay/play_rules.h). The author's tools reach
// a pass only as its step scheduler and observer (workbench/step_hooks.h).
//
// Headless (--headless), the same engine runs without a window or pacing:
// events come only from push_event, nothing is drawn, and passes follow
// each other as fast as the machine allows. The world step is the same in
// both, so a recording made in a window replays headless to the same state.
#pragma once

#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/colour.h"
#include "base/geometry.h"
#include "base/guard_stop.h"
#include "engine/frame_manager.h"
#include "graphics/quad_batch.h"
#include "graphics/text.h"
#include "input/controller.h"
#include "input/recording.h"
#include "session/screen_controller.h"
#include "workbench/run_totals.h"
#include "workbench/step_hooks.h"

class CGameSession;
class CLevel;
class CWorld;

enum EGameState {
    STATE_PLAYING = 1,
    STATE_QUIT = 2,
};

class CEngine {
  public:
    // The panel's text: its left edge, its first line's foot and the step
    // between lines, in window pixels from the bottom; the first line's
    // colour and the others'.
    static constexpr int PANEL_TEXT_X = 444;
    static constexpr int PANEL_TEXT_TOP = WINDOW_HEIGHT - 170;
    static constexpr int PANEL_LINE = 18;
    static constexpr RGBAcolour PANEL_HEADING{1.0f, 0.85f, 0.4f, 1.0f};
    static constexpr RGBAcolour PANEL_TEXT{0.85f, 0.85f, 1.0f, 1.0f};

    // Starts up in the world's order: the controller and the text layer;
    // the start-up scripts "init" and "hero" with images decoded but not
    // uploaded; the window opened; the textures uploaded. A fatal error
    // there is kept for the loop, which ends the run with it. The tools
    // are the world's workbench.
    CEngine(CWorld& world, IStepScheduler& scheduler, IStepObserver& observer);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Starts a game: the hero, the globals "graze" and "lives", the ground,
    // the state of play, the stage (level<stage>, or "title" for stage 0)
    // at the difficulty.
    void new_game();
    // Starts a game and runs passes until the quit state, then writes the
    // recording and the report; returns the process's exit status: 0; 1
    // when a replay ended before the step or mark of --skip-to; or 128 +
    // the signal (SIGINT, SIGTERM) that ended the run. A fatal error
    // in the start-up or in play (base/log.h) ends the run there, its
    // recording and report (with the message) written: status 1.
    int loop();
    // One pass of the main loop: events, the still screen's pass or the
    // steps the scheduler allows, a restart that was asked for, drawing,
    // pacing, showing.
    void run_pass();
    // The events of this pass: pushed ones first, then SDL's; the
    // workbench takes its own, the controller its keys, the rest go to the
    // hot keys.
    void handle_events();
    // One world step of the level with the step's controller state.
    void think(CLevel& level, const SControllerState& input);
    // Draws the frame into the back buffer (nothing headless).
    void render();
    // Shows the drawn frame (not headless, nor while iconified), with a
    // screenshot when one was asked for.
    void present();

    // Handled by the next pass like an event from SDL; the only source of
    // events when headless.
    void push_event(const SDL_Event& event);
    // Destroys the level and builds it again, then starts a game: what a
    // restart asked for (engine_restart, F5 with --debug, the menus) does
    // at the end of its pass. where_working: the stage then plays its own
    // steps so far again, unseen, up to where the author works (the
    // scheduler's restart point), as F5 and engine_restart under --debug
    // and a reload (--watch) do; else it starts at its start. why: what
    // the report says ended the stage run ("restart", "reload").
    void restart(bool where_working, const char* why);

    const SRunTotals& get_totals() const { return totals; }
    // The report of the run so far, as one JSON object.
    std::string report() const;

    // The game's state, as the hot keys and window events left it.
    bool is_playing() const { return game_state == STATE_PLAYING; }
    bool is_shown() const { return active; }
    bool is_paused() const { return screens.screen() == SCREEN_PAUSED; }
    bool screenshot_pending() const { return screenshot_requested; }
    // The screen up now (session/screens.h).
    EScreen screen() const { return screens.screen(); }
    // The lines of text on the panel without the overlay: the session's
    // (the keys as bound, the bombs, REPLAY with its speed), then what the
    // workbench does.
    std::vector<std::string> panel_lines() const;
    // The entries of the screen's menu, and the one chosen.
    std::vector<std::string> pause_entries() const { return screens.entry_labels(); }
    int pause_choice() const { return screens.choice(); }
    // The text layer (fonts, labels), and the controller.
    CText& labels() const { return *text; }
    const CController& get_controller() const { return *controller; }
    // Replaces the frame pacer (tests pace on a clock of their own).
    void set_frame_manager(std::unique_ptr<CFrameManager> pacer) {
        frame_manager = std::move(pacer);
    }
    // Replaces the step's scheduler and observer (tests watch the passes
    // with their own); they must outlive the engine's use of them.
    void set_step_hooks(IStepScheduler& new_scheduler, IStepObserver& new_observer) {
        scheduler = &new_scheduler;
        observer = &new_observer;
    }

  private:
    // The start-up that may fail: "init" and "hero", the panel's image,
    // the window, the textures.
    void start_up();
    // Runs "init" and "hero", takes the font and makes the two fps labels;
    // at start-up and at every restart.
    void load_start_up();
    // What a fatal error leaves: the recording closed, the report written
    // with the message; returns the exit status, 1.
    int end_fatally(const std::string& message);
    // The steps of a pass, as many as the scheduler allows while the world
    // steps, each with its input, its totals and the requests it made.
    void run_steps();
    // The controller state of this step, live or replayed, in the
    // recording; the step's interval of the time guard begins with the
    // stops a replay holds for it.
    SControllerState step_input();
    // Builds the level anew for stage (0: the title) at difficulty from
    // seed, watching a replay or not, and starts its game; what a restart,
    // a stage start, the title and watching a replay all do.
    void build_level(int stage, int difficulty, std::uint32_t seed, bool watching);
    // Acts on what the step or a screen asked for: a restart, a stage, the
    // title, a replay, the end of a stage, the replay chooser, quitting.
    void act_on_requests();
    void take_outcome(EScreenOutcome outcome);
    // Notes the stage being played or watched as ended (or, with how
    // "saved", saved), for the report: why, unless the stage itself ended.
    void end_stage_run(const char* why, const char* how = nullptr);
    // Notes the stage as ended and stops a replay being watched (unless the
    // main game goes on with it) or a rerun, before another stage or the
    // title is built; a pending restart is dropped.
    void leave_stage(const char* why);
    // Ends the run after this pass; the first reason given is the report's.
    void quit(const char* why);
    void handle_event(const SDL_Event& event);
    // Draws the playfield: the ground, the sprites and particles by layer,
    // the labels.
    void draw_game();
    // The panel's lines beside the playfield, or the workbench's panel.
    void draw_panel_text();
    // After each pass of the loop: the limits of --frames, of a replay and,
    // headless, the end of the level end the run as Escape would.
    void check_run_end();
    // Writes the report of --report and the picture of --report-plot, if
    // asked for.
    void write_run_report() const;
    // The stops of the time guard made in a step or a level's start-up go
    // into the recording (run_input.h begins the interval).
    void keep_guard_stops(EGuardPhase phase);

    CWorld& world;
    CGameSession& session;
    IStepScheduler* scheduler;
    IStepObserver* observer;
    // The message of a fatal error that stopped the start-up, or "".
    std::string start_failure;
    std::unique_ptr<CFrameManager> frame_manager;
    std::unique_ptr<CController> controller;
    // The labels of the frame rate, drawn where the settings show it.
    std::unique_ptr<CText> text;
    int game_state = STATE_PLAYING;
    // Why the run ends, once it does (SStageRun's words).
    const char* quit_reason = "escape";
    // How the stage's game ended ("game_over", "cleared"), or null while it
    // goes on.
    const char* stage_end = nullptr;
    // A replay ended before the step or mark a --skip-to plays up to.
    bool skip_missed = false;
    bool active = true;
    bool screenshot_requested = false;
    CScreenController screens;
    CQuadBatch panel_batch;
    // A replay watched in a window runs four steps a pass while fire is
    // held.
    bool fast_replay = false;
    // The enemy-bullet layer's normal and glowing pictures (lasers, then the
    // layer's sprites and bullets), kept between frames so their storage is
    // reused.
    CQuadBatch field_batch;
    CQuadBatch field_glow_batch;
    std::deque<SDL_Event> pending_events;
    SRunTotals totals;
    std::chrono::steady_clock::time_point started;

    // This pass's menu key (the first step's, or the still screen's) and
    // the name of the key pressed in it.
    int pass_menu_key = MENU_NONE;
    std::string pass_key;
};
