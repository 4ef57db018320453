// CWorkbench is the author's tools around the world step, which the engine
// reaches as its step scheduler and observer (step_hooks.h): --skip-to
// playing unseen and silent at full speed up to a step or a mark (and,
// headless too, saying when a replay ended before it), and in the same way
// a practice run on its way to its mark (the game session says); with
// --debug time control (F6 to F9, time_control.h); the debug overlay (F3
// with --debug, --overlay; debug_overlay.h) with the times of the step's
// parts and of the drawing. None of them changes the world: they decide
// how many whole steps a pass runs and read what they draw, so recordings
// and the state digest stay as they would be without them.
#pragma once

#include <chrono>

#include "workbench/debug_overlay.h"
#include "workbench/step_hooks.h"
#include "workbench/time_control.h"

class CBoomBox;
class CGameSession;
struct SOptions;

class CWorkbench : public IStepScheduler, public IStepObserver {
  public:
    // A skip starts at once (not headless, where runs are unseen and as
    // fast as can be already), with the sound muted until it ends.
    CWorkbench(const SOptions& options, CBoomBox& sound, const CGameSession& session);
    CWorkbench(const CWorkbench&) = delete;
    CWorkbench& operator=(const CWorkbench&) = delete;

    int steps_this_pass(int steps) override;
    bool another_step() override;
    void steps_done(bool world_steps) override;
    bool paced() const override { return !skipping && !practice_skip; }

    void phase(EStepPhase phase) override;
    void step_ended(long long step, const std::vector<std::string>& marks) override;
    std::string replay_ended(long long step) override;
    bool take_event(const SDL_Event& event) override;
    void draw_field(const CLevel& level) override;
    bool draw_panel(const CLevel& level, long long step, CSpriteSheet* font, int x, int y) override;
    // A skip under way ("SKIPPING TO 1200"), the time control's state.
    std::vector<std::string> panel_lines() const override;

    bool is_skipping() const { return skipping; }

  private:
    using clock = std::chrono::steady_clock;
    // The skip's step or mark has come.
    bool skip_reached() const;
    void end_skip();
    // A practice run's skip starts or ends.
    void practise(bool unseen);

    const SOptions& options;
    CBoomBox& sound;
    const CGameSession& session;
    // The passes run unseen for a practice run on its way to its mark.
    bool practice_skip = false;
    // A --skip-to whose step or mark has not come yet (headless too); one
    // that plays unseen (not headless); one whose goal came in the last
    // step, shown before the next.
    bool skip_open = false;
    bool skipping = false;
    bool skip_shown = false;
    bool mark_reached = false;
    long long steps_seen = 0;
    CTimeControl time_control;
    CDebugOverlay overlay;
    clock::time_point pass_start;
    // The times of the step and the drawing under way, taken only while
    // the overlay shows.
    bool timing = false;
    clock::time_point begun, scripted, patterned, drawing;
};
