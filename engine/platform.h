// SDL's start and end for one run: the timer always, video and the joystick
// unless headless (where no display is needed and signals keep their
// meaning until the handlers below). Also the handlers of SIGINT and
// SIGTERM, which ask the run to end after its current pass; a second such
// signal ends the process at once (for a run stuck in a library call).
#pragma once

class CPlatform {
  public:
    explicit CPlatform(bool headless);
    // Restores the signals' default handling, then shuts SDL down.
    ~CPlatform();
    CPlatform(const CPlatform&) = delete;
    CPlatform& operator=(const CPlatform&) = delete;

    // The signal that asked the run to end, or 0.
    static int interrupt_signal();
};
