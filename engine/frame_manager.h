// CFrameManager holds the main loop to 60 passes per second and measures the
// rate achieved. Deadlines are measured from the start of a measuring period,
// not from the previous pass, so rounding never accumulates; a pass that
// overruns its deadline starts a new period and shows a rate of 0.
#pragma once

#include <SDL.h>
#include <functional>

class CLabel;

// Where the pacer reads the time and how it sleeps: ticks() reads a
// millisecond counter and delay(n) sleeps until that counter has advanced by
// n. Tests hand in a clock they control.
struct SFrameClock {
    std::function<Uint32()> ticks;
    std::function<void(Uint32)> delay;
};

// The game's clock: milliseconds of the monotonic clock, and a delay that
// wakes when the counter turns to the tick it waits for. SDL_Delay(n) sleeps
// n ms from wherever inside the current millisecond it is called, so a pass
// would end anywhere in the millisecond after its deadline and frames would
// come 16 to 18 ms apart instead of 16 or 17.
SFrameClock steady_frame_clock();

class CFrameManager {
  public:
    explicit CFrameManager(CLabel* label, SFrameClock clock = steady_frame_clock());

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
