// Runs the real game binary for end-to-end tests: in a working directory the
// test prepared, on the X server the test program runs under (xvfb-run),
// driven by real X key events sent with xdotool.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct SDL_Surface;

namespace testing_support {

class CGameProcess {
  public:
    // Starts binary (VEXAL_BINARY when empty) with the arguments in
    // directory. Standard error goes to a file there; environment entries
    // are added to (or replace) the inherited ones. The audio driver
    // defaults to SDL's dummy driver.
    explicit CGameProcess(const std::string& directory,
                          const std::map<std::string, std::string>& environment = {},
                          const std::vector<std::string>& arguments = {},
                          const std::string& binary = "");
    ~CGameProcess(); // kills the game if it still runs

    // Finds the game's window (by its caption) and focuses it; false if no
    // window showed up within the timeout.
    bool find_window(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // xdotool key / keydown / keyup on the focused game window.
    void key(const std::string& name);
    void key_down(const std::string& name);
    void key_up(const std::string& name);
    // Closes the window as a window manager would (WM_DELETE_WINDOW).
    void close_window();
    // The window's caption and icon caption ("" when there is none).
    std::string window_caption() const;
    std::string icon_caption() const;

    // Waits for the process to end; returns its exit status, or -1 when it
    // was still running after the timeout (it is then killed) or died from a
    // signal.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool running();
    // Everything the game wrote to standard error so far.
    std::string error_output() const;
    const std::string& window() const { return window_id; }
    pid_t pid() const { return child; }

  private:
    void xdotool(const std::string& arguments);

    std::string directory;
    pid_t child = -1;
    int status = -1;
    bool finished = false;
    std::string window_id;
};

// Polls until predicate holds or the timeout passes; returns the last result.
bool wait_until(const std::function<bool()>& predicate,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Whether a mapped top-level window covers the whole screen of the X server
// the test runs under (SDL's full-screen window does).
bool screen_covered();

// Whether path holds a whole BMP file (one still being written does not
// load): what a test waits for after the game was asked for a screenshot.
bool complete_bmp(const std::string& path);

// A picture read back for checks: pixels as 0xBBGGRR (red in the low
// byte), rows from the top; empty when there was nothing to read.
struct SPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Converts an image SDL loaded (a screenshot, a data set's image) and frees
// it; a null image gives an empty picture.
SPicture picture_of(SDL_Surface* loaded);

// Runs a shell command and returns its standard output.
std::string run_command(const std::string& command);

// A headless run of the real binary: its exit status, its report and what
// it wrote to standard error.
struct SHeadlessRun {
    int status;
    std::string report, errors;
};

// Runs the binary headless in directory with the arguments (and
// "--report run.json"), without a display or an audio device, its
// environment and address layout changed by prefix (a command such as
// "setarch x86_64 -R").
SHeadlessRun run_headless(const std::string& directory, const std::string& prefix,
                          const std::string& arguments);

// Ways to lay the process out differently: as it comes (addresses
// randomised anew each run), without randomisation, with malloc's
// thresholds moved (so blocks come from elsewhere), and with a big
// environment (the stack and what follows it move).
extern const char* const LAYOUTS[4];

} // namespace testing_support
