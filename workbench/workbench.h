// CWorkbench is the author's tools around the world step, which the engine
// reaches as its step scheduler and observer (step_hooks.h): --skip-to (and
// the skips a restart asks for) playing unseen and silent at full speed up
// to a step or a mark (and, headless too, saying when a replay ended before
// it), and in the same way a practice run on its way to its mark (the game
// session says); where a restart under --debug plays the stage again to
// (the last mark the game reached, or --skip-to's goal); --watch, which asks
// for the stage to be built anew when a script or pattern is saved and every
// one loads, and says why not; with --debug time control (F6 to F9,
// time_control.h); the debug overlay (F3 with --debug, --overlay;
// debug_overlay.h) with the times of the step's parts and of the drawing;
// and the field's banner of the scripts' errors (--debug, the overlay off)
// and of a reload refused. None of them changes the world: they decide how
// many whole steps a pass runs and read what they draw, so recordings and
// the state digest stay as they would be without them.
#pragma once

#include <chrono>
#include <string>

#include "graphics/quad_batch.h"
#include "workbench/data_watch.h"
#include "workbench/debug_overlay.h"
#include "workbench/step_hooks.h"
#include "workbench/time_control.h"

class CBoomBox;
class CGameSession;
struct SOptions;
struct SPlayState;

class CWorkbench : public IStepScheduler, public IStepObserver {
  public:
    // A skip starts at once (not headless, where runs are unseen and as
    // fast as can be already), with the sound muted until it ends. The
    // state of play is read for the game's step, the game session for a
    // practice run's way to its mark. With --watch the data directory is
    // watched from now on (a line says so when it cannot be).
    CWorkbench(const SOptions& options, CBoomBox& sound, const SPlayState& play,
               const CGameSession& session);
    CWorkbench(const CWorkbench&) = delete;
    CWorkbench& operator=(const CWorkbench&) = delete;

    int steps_this_pass(int steps) override;
    bool another_step() override;
    void steps_done(bool world_steps) override;
    bool paced() const override { return !skipping && !practice_skip; }
    void skip_to(long long step, const std::string& mark) override;
    long long take_restart_point() override;
    bool wants_reload() override;

    void phase(EStepPhase phase) override;
    void step_ended(long long step, const std::vector<std::string>& marks) override;
    std::string replay_ended(long long step) override;
    bool take_event(const SDL_Event& event) override;
    void draw_field(const CLevel& level, CSpriteSheet* font) override;
    bool draw_panel(const CLevel& level, long long step, CSpriteSheet* font, int x, int y) override;
    // A skip under way ("SKIPPING TO 1200"), the time control's state.
    std::vector<std::string> panel_lines() const override;

    bool is_skipping() const { return skipping; }
    // The line the field's banner shows now for the level, or "": a reload
    // refused, else (with --debug, the overlay off) the scripts' errors.
    std::string banner(const CLevel& level) const;

  private:
    using clock = std::chrono::steady_clock;
    // The skip's step or mark has come.
    bool skip_reached() const;
    void end_skip();
    // A practice run's skip starts or ends.
    void practise(bool unseen);

    const SOptions& options;
    CBoomBox& sound;
    const SPlayState& play;
    const CGameSession& session;
    // The passes run unseen for a practice run on its way to its mark.
    bool practice_skip = false;
    // A skip whose step or mark has not come yet (headless too); one
    // that plays unseen (not headless); one whose goal came in the last
    // step, shown before the next. Its goal: the run's step (from 1), else
    // the mark; its goal as the panel shows it.
    bool skip_open = false;
    bool skipping = false;
    bool skip_shown = false;
    bool mark_reached = false;
    long long skip_step = -1;
    std::string skip_mark;
    std::string skip_goal;
    long long steps_seen = 0;
    // Where a restart where the author works plays the stage again to (the
    // game's step; 0: none), and whether the game started next keeps it.
    long long restart_point = 0;
    bool keep_point = false;
    CDataWatch watch;
    // Why the last reload was refused (the first file that does not load),
    // until one is not.
    std::string refused;
    CTimeControl time_control;
    CDebugOverlay overlay;
    CQuadBatch banner_batch;
    clock::time_point pass_start;
    // The times of the step and the drawing under way, taken only while
    // the overlay shows.
    bool timing = false;
    clock::time_point begun, scripted, patterned, drawing;
};
