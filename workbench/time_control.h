// Time control, the author's tool for watching a moment of play (with
// --debug): pause, one step, slow motion, fast forward. It only decides how
// many whole world steps a pass runs, so recordings and the state digest
// stay as they would be without it.
#pragma once

#include <SDL/SDL_keysym.h>

#include <string>

// F6 pauses and resumes, F7 runs one step while paused, F8 goes slower (1,
// 1/2, 1/4 and round again), F9 runs four steps a pass or one again.
class CTimeControl {
  public:
    // Whether the key was one of its own (and taken).
    bool take_key(SDLKey key);
    // How many world steps this pass runs: 0 while paused (but for a step
    // asked for) and between the steps of slow motion.
    int steps_this_pass();
    // "PAUSED", "SLOW 1/2", "FAST X4", or "" at normal speed.
    std::string label() const;
    bool is_paused() const { return paused; }

  private:
    bool paused = false;
    bool step_asked = false;
    int slowness = 1; // a step every this many passes
    bool fast = false;
    unsigned passes = 0;
};
