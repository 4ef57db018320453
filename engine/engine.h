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
#include "engine/screens.h"
#include "engine/workbench.h"
#include "graphics/quad_batch.h"
#include "graphics/text.h"
#include "input/controller.h"
#include "input/menu_keys.h"
#include "input/recording.h"

class CGameSession;
class CLevel;
class CWorld;

enum EGameState {
    STATE_PLAYING = 1,
    STATE_QUIT = 2,
};

// A stage played from its start to where it ended (a stage start, the
// title, a restart, the end of the run): "played"; to where a replay of it
// was saved, the state at the end of that step: "saved"; a saved replay
// watched to its end: "watched".
struct SStageRun {
    int stage = 0;
    int difficulty = 0;
    std::string how;
    int frames = 0; // frames of play of the game it ended in
    std::string state_hash;
};

// What a run did, for the report written at exit.
struct SRunTotals {
    long long frames = 0; // world steps run, restarts included
    long long grazes = 0;
    long long hits = 0;
    size_t peak_bullets = 0;
    long long script_errors = 0;
    // Slices the time guard stopped (in a replay: where its recording
    // says, and any of its own).
    long long time_stops = 0;
    int restarts = 0;
    std::uint32_t seed = 0;
    // The state_hash after every Nth step (--hash-every N): where two runs
    // part.
    std::vector<std::pair<long long, std::string>> hash_trail;
    // The signal that ended the run (SIGINT, SIGTERM), or 0.
    int interrupted_by = 0;
    int stage = 0; // at the end of the run
    int difficulty = 0;
    std::vector<SStageRun> stage_runs;
    // The message of the fatal error that ended the run, or "".
    std::string fatal;
    // Mistakes the run carried on past (the scripts' and the data set's),
    // and the first few of them, each after its place.
    long long warning_count = 0;
    std::vector<std::string> warnings;
    // The marks the scripts made (engine_mark), with the world step of each.
    std::vector<std::pair<long long, std::string>> marks;
    // Adds the count and the different lines, up to CScript::KEPT_WARNINGS.
    void add_warnings(long long count, const std::vector<std::string>& lines);
};

class CEngine {
  public:
    // A bomb clears this far round the ship (pixels) and covers it for so
    // many frames.
    static constexpr float BOMB_RADIUS = 130.0f;
    static constexpr int BOMB_FRAMES = 90;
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
    // uploaded; the window opened; the textures uploaded.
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
    // 128 + the signal (SIGINT, SIGTERM) that ended the run.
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
    // Sets off a bomb when one is in stock and none covers the ship: the
    // bullets and lasers around the ship go, and it cannot be hit for a
    // moment.
    void set_off_bomb(CLevel& level);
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
    // What a fatal error does before the process ends: the recording
    // closed, the report written with the message.
    void end_fatally(const std::string& message);

    // Takes the marks of the step: into the totals, said with --debug, and
    // the end of a skip to one of them.
    void take_marks();
    // Whether a --skip-to still plays unseen, and what the panel says of it.
    bool skip_reached() const;

    CWorld& world;
    CGameSession& session;
    std::unique_ptr<CFrameManager> frame_manager;
    std::unique_ptr<CController> controller;
    std::unique_ptr<CText> text;
    int game_state = STATE_PLAYING;
    bool active = true;
    bool screenshot_requested = false;
    CScreenFlow screens;
    CQuadBatch panel_batch;
    bool extra_before = false;
    std::vector<std::string> told; // what tell_screen last said
    // The workbench: --skip-to playing unseen, time control and the debug
    // overlay (with --debug), which change nothing in the world.
    bool skipping = false;
    CTimeControl time_control;
    CDebugOverlay overlay;
    bool fast_replay = false;
    // The enemy-bullet layer's normal and glowing pictures (lasers, then the
    // layer's sprites and bullets), kept between frames so their storage is
    // reused.
    CQuadBatch field_batch;
    CQuadBatch field_glow_batch;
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
