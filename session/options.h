// The command line. Without any option the game behaves as it always has:
// a window, real-time pacing, the keyboard and joystick, silent scripts.
#pragma once

#include <string>
#include <vector>

#include "resources/data_root.h"
#include "script/library_limits.h"

struct SOptions {
    static constexpr long long DEFAULT_HASH_EVERY = 600;
    bool headless = false; // no window, OpenGL, audio device or pacing
    long long frames = -1; // world steps to run, then end; -1 for no limit
    bool seeded = false;
    unsigned seed = 0;
    std::string record;       // file for the controller state of every step
    std::string replay;       // file to read those states back from
    std::string report;       // JSON report written at exit
    std::string report_plot;  // PNG picture of the run written at exit
    bool autopilot = false;   // a dodging pilot steers the ship in place of the devices
    bool debug = false;       // script diagnostics on stderr, F5 restarts
    int scale = 1;            // window size factor, 1 to 4
    bool scale_given = false; // --scale given: it wins over the settings
    // Report state_hash every N steps (0 for never): on by default, so that
    // CI tells apart two runs that part mid-way and end alike; every 10
    // seconds of play keeps an hour's report to about 10 KiB.
    long long hash_every = DEFAULT_HASH_EVERY;
    long long lua_memory = 1024; // MiB that Lua may hold for the scripts
    double time_limit = 3.0;     // processor seconds a slice of script code may run
    int stage = 0;               // the stage to play at once; 0 for the title (where there is one)
    int difficulty = 0;          // 1 to 3; 0 when not given
    // --skip-to: play unseen at full speed up to this world step, or to the
    // first engine_mark of this name, then show the game (-1, "": no skip).
    long long skip_frame = -1;
    std::string skip_mark;
    bool overlay = false; // start with the debug overlay shown
    bool god = false;     // the ship cannot be hit for the whole run
    // Reload the data set's scripts and patterns when one changes, and play
    // again to where the author works.
    bool watch = false;
    bool check = false; // check the data set and end, without playing
    // --lua-api: the folder to write the Lua language server's definitions
    // of the script API into, then end.
    std::string lua_api;
    // --trust: the data set's scripts get the full library, sandboxed or not.
    bool trust = false;
    // vexal PATH: the data set to play (a folder, an archive, or the name of
    // one in the sets folder); "" for the game's own.
    std::string data_set;
    bool list = false; // --list: show the data sets of the sets folder, then end
    // Set by choose_data_set (session/data_sets.h), never by the command
    // line: where PATH's data set lies and its name (unused for the game's
    // own, found where it always is), and whether its scripts run
    // sandboxed (without --trust), and where.
    resources::SDataPlace place;
    std::string set_name;
    script::SSandbox sandbox;
};

enum EOptionsResult {
    OPTIONS_RUN = 0,     // play with the options
    OPTIONS_HELP = 1,    // --help: print the usage and end with status 0
    OPTIONS_BAD = 2,     // print the error and the usage, end with status 2
    OPTIONS_VERSION = 3, // --version: print the version and end with status 0
};

// Parses the arguments after the program name; on OPTIONS_BAD, error says
// what is wrong.
EOptionsResult parse_options(const std::vector<std::string>& arguments, SOptions& options,
                             std::string& error);

// The usage text, ending with a line end.
std::string usage_text();

// The arguments of a run that plays the data set at path ("" for the
// game's own) in place of the one arguments play: the data set named, and
// --trust (which was for that one alone), --stage and --skip-to (which it
// may lack) left out, the rest as given.
std::vector<std::string> arguments_for_data_set(const std::vector<std::string>& arguments,
                                                const std::string& path);
