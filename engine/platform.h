// SDL's start and end for one run: the timer always, video and the joystick
// unless headless (where no display is needed and signals keep their
// meaning until the handlers below). Also the handlers of SIGINT and
// SIGTERM, which ask the run to end after its current pass; a second such
// signal ends the process at once (for a run stuck in a library call).
#pragma once

class CPlatform {
  public:
    // Called first in main: descriptors 0 to 2 that the game was started
    // without are opened onto /dev/null, so that no file the game opens
    // takes their number (diagnostics written into a recording); and
    // SIGPIPE is ignored, so that a write to a closed pipe (standard error
    // read by a program that has gone) fails instead of ending the run
    // before its report and recording are written.
    static void secure_standard_streams();
    // Called first in main as well: memory the process frees stays with it
    // for the next frame instead of going back to the kernel. Under a
    // software rasteriser the driver builds each frame's vertices in
    // buffers of megabytes that it frees when the frame is drawn; given
    // back, they are mapped, faulted in and cleared page by page again the
    // next frame, which at 20,000 bullets took the main thread, whose
    // work the rasteriser's threads wait for, more than 2 ms a frame.
    static void keep_freed_memory();

    explicit CPlatform(bool headless);
    // Restores the signals' default handling, then shuts SDL down.
    ~CPlatform();
    CPlatform(const CPlatform&) = delete;
    CPlatform& operator=(const CPlatform&) = delete;

    // The signal that asked the run to end, or 0.
    static int interrupt_signal();
};
