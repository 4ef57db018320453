// What the engine's passes ask and tell around their world steps, for the
// tools that sit around the step without changing it: a scheduler that says
// how many steps a pass runs, whether the pass is paced, which steps play
// unseen, where a restart plays the stage again to and when the stage is to
// be built anew from its files, and an observer of the step's phases and of
// the pass's events and drawing. The engine reaches the author's tools
// (workbench.h) through these alone.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

class CLevel;
class CSpriteSheet;

// The parts of a step, then of the pass's drawing, in their order.
enum EStepPhase : std::uint8_t {
    PHASE_BEGUN,     // the step's input is taken
    PHASE_SCRIPTED,  // the hero's callbacks, the threads and the level body have run
    PHASE_PATTERNED, // the BulletML runners have run
    PHASE_MOVED,     // sprites, bullets, lasers and particles moved and touched
    PHASE_DRAWING,   // the frame's drawing begins
    PHASE_DRAWN,     // the frame is drawn
};

class IStepScheduler {
  public:
    virtual ~IStepScheduler() = default;
    // At the start of a pass: how many world steps it may run, of the
    // steps the game itself would run (1; 4 while a replay plays fast).
    virtual int steps_this_pass(int steps) = 0;
    // Before each step after the first: whether the pass runs it.
    virtual bool another_step() = 0;
    // The pass has run its steps; world_steps: the screen up now lets the
    // world step (else it stands still).
    virtual void steps_done(bool world_steps) = 0;
    // Whether the pass waits for the pacer before its frame is shown.
    virtual bool paced() const = 0;
    // Plays unseen, muted and unpaced from the next step up to the end of
    // the run's step-th step (when step > 0), or else of the first step of
    // this game that makes mark, as --skip-to does; a stage that ends first
    // is shown where it ended.
    virtual void skip_to(long long step, const std::string& mark) = 0;
    // The step of this game (counted from its stage's start) that a
    // restart where the author works plays the stage again to: that of the
    // last mark the game reached, or of --skip-to's goal; 0 for the stage's
    // start. It holds for the game built next, a restart of this one; any
    // other game starts without one.
    virtual long long take_restart_point() = 0;
    // Before a pass's steps: whether the stage is to be built anew from
    // the data set's files and played again to where the author works
    // (--watch saw a script or pattern saved, and every one loads).
    virtual bool wants_reload() = 0;
};

class IStepObserver {
  public:
    virtual ~IStepObserver() = default;
    virtual void phase(EStepPhase phase) = 0;
    // The step ended as the run's step-th, with the marks its scripts made
    // (engine_mark) first in this game.
    virtual void step_ended(long long step, const std::vector<std::string>& marks) = 0;
    // The replay the run plays has ended, and the run with it, after its
    // step-th step: what the observer waited for and missed, as a line for
    // the report (the run then ends with status 1), or "".
    virtual std::string replay_ended(long long step) = 0;
    // An event of the pass, before the controller and the hot keys see it;
    // true when it was the observer's own.
    virtual bool take_event(const SDL_Event& event) = 0;
    // Draws over the drawn field, with the font when there is one.
    virtual void draw_field(const CLevel& level, CSpriteSheet* font) = 0;
    // Draws the panel's text in place of its lines, from (x, y) down, at
    // the run's step-th step, and returns true; or returns false.
    virtual bool draw_panel(const CLevel& level, long long step, CSpriteSheet* font, int x,
                            int y) = 0;
    // The lines the panel adds for the observer.
    virtual std::vector<std::string> panel_lines() const = 0;
};
