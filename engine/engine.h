// CEngine runs the world: the main loop with its game states and hot keys,
// the world step in its fixed order (think), the drawing in its fixed layer
// order (render), the hot keys, building levels for what the game session
// was asked for, and the totals of the run for its report. It owns the
// controller, the text layer, the frame pacer and the pause menu;
// everything else it reaches in its CWorld.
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
#include "input/menu_keys.h"
#include "input/recording.h"
#include "session/screens.h"
#include "workbench/debug_overlay.h"
#include "workbench/run_totals.h"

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
    // there is kept for the loop, which ends the run with it.
    explicit CEngine(CWorld& world);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Starts a game: the hero, the globals "graze" and "lives", the ground,
    // the state of play, the stage (level<stage>, or "title" for stage 0)
    // at the difficulty.
    void new_game();
    // Starts a game and runs passes until the quit state, then writes the
    // recording and the report; returns the process's exit status: 0, or
    // 128 + the signal (SIGINT, SIGTERM) that ended the run. A fatal error
    // in the start-up or in play (base/log.h) ends the run there, its
    // recording and report (with the message) written: status 1.
    int loop();
    // One pass of the main loop: events, a world step while playing, a
    // restart that was asked for, drawing, pacing, showing.
    void run_pass();
    // The events of this pass: pushed ones first, then SDL's; the
    // controller takes its keys, the rest go to the hot keys.
    void handle_events();
    // One world step of the level.
    void think(CLevel& level);
    // Draws the frame into the back buffer (nothing headless).
    void render();
    // Shows the drawn frame (not headless, nor while iconified), with a
    // screenshot when one was asked for.
    void present();

    // Handled by the next pass like an event from SDL; the only source of
    // events when headless.
    void push_event(const SDL_Event& event);
    // Destroys the level and builds it again, then starts a game: what a
    // restart asked for (engine_restart, F5 with --debug) does at the end
    // of its pass.
    void restart();

    const SRunTotals& get_totals() const { return totals; }
    // The report of the run so far, as one JSON object.
    std::string report() const;

    // The game's state, as the hot keys and window events left it.
    bool is_playing() const { return game_state == STATE_PLAYING; }
    bool is_shown() const { return active; }
    bool is_paused() const { return screens.screen() == SCREEN_PAUSED; }
    bool screenshot_pending() const { return screenshot_requested; }
    // The screen up now (screens.h).
    EScreen screen() const { return screens.screen(); }
    // The lines of text on the panel without the overlay: the keys as
    // bound, the bombs, REPLAY with its speed, what the workbench does.
    std::vector<std::string> panel_lines() const;
    // The entries of the screen's menu, and the one chosen.
    std::vector<std::string> pause_entries() const;
    int pause_choice() const { return screens.choice(); }
    // The text layer (fonts, labels), and the controller.
    CText& labels() const { return *text; }
    const CController& get_controller() const { return *controller; }
    // Replaces the frame pacer (tests pace on a clock of their own).
    void set_frame_manager(std::unique_ptr<CFrameManager> pacer) {
        frame_manager = std::move(pacer);
    }

  private:
    // Builds the level anew for stage (0: the title) at difficulty from
    // seed, watching a replay or not, and starts its game; what a restart,
    // a stage start, the title and watching a replay all do.
    void build_level(int stage, int difficulty, std::uint32_t seed, bool watching);
    // Acts on what the step asked for: a restart, a stage, the title, a
    // replay, quitting.
    void act_on_requests();
    // Notes the stage being played or watched as ended (or, with how
    // "saved", saved), for the report.
    void end_stage_run(const char* how = nullptr);
    // Notes the stage as ended and stops a replay being watched, before
    // another stage or the title is built; a pending restart is dropped.
    void leave_stage();
    // A pass of a screen under which the world stands still: its menu key
    // (recorded, or replayed), and what it chose, done.
    void still_pass();
    void act(EScreenAction action);
    // The end of a stage: the name entry for a new high score, or the menu.
    void end_of_stage();
    void toggle_pause();
    // The panel's lines beside the playfield, or the overlay's.
    void draw_panel_text();
    // A skip under way, the time control's state.
    std::vector<std::string> workbench_lines() const;
    // With --debug, the engine's screens say where they are, as the title
    // script's do: "screen: GAME OVER", "chosen: PLAY AGAIN", "replay:
    // NAME", "name: ACE".
    void tell_screen();
    // Runs "init" and "hero", takes the font and makes the two fps labels;
    // at start-up and at every restart.
    void load_start_up();
    void handle_event(const SDL_Event& event);
    // The controller state of this step: recorded, replayed or live.
    SControllerState step_input();
    // Draws the playfield: the ground, the sprites and particles by layer,
    // the labels.
    void draw_game();
    // After each pass of the loop: the limits of --frames, of a replay and,
    // headless, the end of the level end the run as Escape would.
    void check_run_end();
    // Adds the counts of the level's bullets and script host, which a
    // restart replaces, to the totals.
    void collect_totals();
    // A step or a level's start-up begins an interval of the time guard,
    // with the stops a replay holds for it; the stops made in it go into
    // the recordings.
    void begin_guard_interval(const std::vector<SGuardStop>& replayed);
    void keep_guard_stops(EGuardPhase phase);
    // The start-up that may fail: "init" and "hero", the panel's image,
    // the window, the textures.
    void start_up();
    // What a fatal error leaves: the recording closed, the report written
    // with the message; returns the exit status, 1.
    int end_fatally(const std::string& message);

    // Takes the marks of the step: into the totals, said with --debug, and
    // the end of a skip to one of them.
    void take_marks();
    // Whether a --skip-to still plays unseen, and what the panel says of it.
    bool skip_reached() const;

    CWorld& world;
    CGameSession& session;
    // The message of a fatal error that stopped the start-up, or "".
    std::string start_failure;
    std::unique_ptr<CFrameManager> frame_manager;
    std::unique_ptr<CController> controller;
    std::unique_ptr<CText> text;
    int game_state = STATE_PLAYING;
    bool active = true;
    bool screenshot_requested = false;
    CScreenFlow screens;
    CQuadBatch panel_batch;
    std::vector<std::string> told; // what tell_screen last said
    // The workbench: --skip-to playing unseen, time control and the debug
    // overlay (with --debug), which change nothing in the world.
    bool skipping = false;
    CTimeControl time_control;
    CDebugOverlay overlay;
    bool fast_replay = false;
    // Kept between frames so their storage is reused.
    CQuadBatch laser_batch;
    CQuadBatch laser_glow_batch;
    std::deque<SDL_Event> pending_events;
    SRunTotals totals;
    std::chrono::steady_clock::time_point started;

    // The seed the level was built from: a restart builds it from the same.
    std::uint32_t level_seed = 0;
    // Stages started from the menus get seeds drawn from the run's.
    std::uint32_t stage_starts = 0;
    CMenuKeys menu_keys;
    int pass_menu_key = MENU_NONE;
    std::string pass_key;
};
