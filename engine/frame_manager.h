// CFrameManager holds the main loop to 60 passes per second and measures the
// rate achieved. Deadlines are measured from the start of a measuring period,
// not from the previous pass, so rounding never accumulates; a pass that
// overruns its deadline starts a new period and shows a rate of 0.
#pragma once

#include <SDL.h>
#include <functional>

class CLabel;

// Where the pacer reads the time and how it sleeps. The game uses SDL's
// millisecond clock; tests hand in a clock they control.
struct SFrameClock {
    std::function<Uint32()> ticks;
    std::function<void(Uint32)> delay;
};

SFrameClock sdl_frame_clock();

class CFrameManager {
  public:
    explicit CFrameManager(CLabel* label, SFrameClock clock = sdl_frame_clock());

    // Called once per pass after the frame has been presented: sleeps until
    // the pass's deadline, then updates the measured rate and the label.
    void wait();
    float get_FPS() const { return fps; }

  private:
    float fps = 0;
    Uint32 count = 0;
    CLabel* label;
    float frame_time = 16.666666f; // the float nearest to 1000/60
    Uint32 start_ticks;
    SFrameClock clock;
};
