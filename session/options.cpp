// The command line: parsing the options, and the usage text (options.h).
#include "session/options.h"

#include "base/mark_name.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A whole decimal number within [minimum, maximum].
bool parse_number(const std::string& text, long long minimum, long long maximum, long long& value) {
    // strtoll converts nothing from an empty text, returns 0 and leaves end on the terminator, so
    // without this test "" would pass as 0 wherever 0 is in range.
    if (text.empty())
        return false;
    // strtoll sets errno when it fails but does not clear it when it succeeds; an error left by an
    // earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    // errno catches numbers too large for long long, and *end catches text left over: "12x" stops
    // at the x, "abc" at its first letter. The value is written only after every test has passed,
    // so a refused text leaves the caller's variable as it was.
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// A decimal number of seconds within [minimum, maximum].
bool parse_seconds(const std::string& text, double minimum, double maximum, double& value) {
    // As in parse_number, an empty text would otherwise count as 0.
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // The comparisons are negated because strtod also reads "nan", which compares false with
    // everything: parsed < minimum would let it through, !(parsed >= minimum) does not. "inf"
    // fails against the maximum.
    if (errno != 0 || *end != '\0' || !(parsed >= minimum) || !(parsed <= maximum))
        return false;
    value = parsed;
    return true;
}

// The options followed by a value.
bool takes_value(const std::string& option) {
    // Both parse_options and arguments_for_data_set rely on this list to know that the next
    // argument belongs to the option. A name added here also needs its own branch in
    // parse_options, or its value ends up in the last else there, as the report's file.
    for (const char* name : {"--frames", "--seed", "--record", "--replay", "--report", "--scale",
                             "--hash-every", "--lua-memory", "--stage", "--difficulty",
                             "--time-limit", "--skip-to", "--lua-api", "--report-plot"})
        if (option == name)
            return true;
    return false;
}

} // namespace

// The defaults and ranges in this text are written out by hand. They repeat the initial values in
// SOptions and the limits passed to parse_number and parse_seconds, so a change to one has to be
// made in the other.
std::string usage_text() {
    return "usage: vexal [--headless] [--frames N] [--seed N] [--record FILE] [--replay FILE]\n"
           "             [--report FILE] [--report-plot FILE] [--autopilot]\n"
           "             [--hash-every N] [--lua-memory MIB]\n"
           "             [--time-limit SECONDS] [--debug] [--scale N] [--stage N]\n"
           "             [--difficulty N] [--skip-to FRAME|MARK] [--overlay] [--god]\n"
           "             [--watch] [--check] [--lua-api FOLDER] [--trust] [--list]\n"
           "             [--version] [--help] [PATH]\n"
           "  PATH            play the data set at PATH: a folder holding vexal/ or\n"
           "                  vexal.dat, a folder of a data set's own files (level1.luc\n"
           "                  ...), a .dat archive, or the name of one in the sets folder\n"
           "  --headless      no window, no OpenGL, no audio device, no pacing: the same\n"
           "                  world stepped as fast as possible\n"
           "  --frames N      run exactly N world steps, then end as Escape would\n"
           "  --seed N        seed the random generator (math.random, particles)\n"
           "  --record FILE   write the controller state of every world step to FILE\n"
           "  --replay FILE   play the controller states of FILE instead of the devices\n"
           "  --report FILE   write a JSON report of the run to FILE at exit\n"
           "  --report-plot FILE  draw bullets alive, hits and grazes over the run, with\n"
           "                  the marks, into the PNG picture FILE at exit\n"
           "  --autopilot     a simple dodging pilot steers the ship (fire held, no bombs),\n"
           "                  recorded like the keys; with --headless --stage N --report\n"
           "                  it shows where a stage kills and how often\n"
           "  --hash-every N  add the state_hash of every Nth step to the report\n"
           "                  (default 600; 0 for none)\n"
           "  --lua-memory MIB  let the scripts hold at most MIB mebibytes (default 1024)\n"
           "  --time-limit SECONDS  stop a slice of script code that computes for longer\n"
           "                  (processor time; default 3, from 0.05 to 3600)\n"
           "  --debug         report script errors (with the step, the last mark and the\n"
           "                  level's line) and log() on standard error, the count and\n"
           "                  the last one on the field; F5 restarts the stage at the\n"
           "                  last mark reached, Shift+F5 at its start\n"
           "  --scale N       window N times 640 x 480 (1 to 4); else as the settings say\n"
           "  --stage N       play stage N at once instead of showing the title screen\n"
           "  --difficulty N  play at difficulty N: 1 easy, 2 normal (default), 3 hard\n"
           "  --skip-to FRAME|MARK  play unseen at full speed to world step FRAME, or to\n"
           "                  the first engine_mark(MARK), then show the game\n"
           "  --overlay       start with the debug overlay (hitboxes, counts, times)\n"
           "  --god           the ship cannot be hit for the whole run (grazes count);\n"
           "                  its recording says so, and replays the same\n"
           "  --watch         when a script or pattern of the data folder is saved, load\n"
           "                  them again and play the stage again to the last mark\n"
           "                  reached; one that does not load leaves the run as it was\n"
           "  --check         check the data set's scripts and patterns, then end\n"
           "  --lua-api FOLDER  write the script functions' definitions for the Lua\n"
           "                  language server (vexal_api.lua, vexal_hero.lua, .luarc.json)\n"
           "                  and luacheck's globals (.luacheckrc) into FOLDER\n"
           "  --trust         give a data set from elsewhere (PATH) the full Lua library,\n"
           "                  which the shipped one and a working directory's always have\n"
           "  --list          show the data sets in the sets folder\n"
           "                  ($XDG_DATA_HOME/vexal/sets), which the title screen offers\n"
           "  --version       print the game's version\n"
           "  --help          print this text\n";
}

// Reads from left to right and writes into options as it goes, so on OPTIONS_BAD the options
// before the mistake are already set. An option given twice takes its last value; only the data
// set may not be repeated. Checks that involve two options wait until the loop is done, since
// either may come first.
EOptionsResult parse_options(const std::vector<std::string>& arguments, SOptions& options,
                             std::string& error) {
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& option = arguments[k];
        // Ends the parsing at once, so what follows is not looked at, while a mistake before it is
        // still reported: "--help --bogus" shows the usage, "--bogus --help" is an error.
        if (option == "--help")
            return OPTIONS_HELP;
        if (option == "--version")
            return OPTIONS_VERSION;
        if (option == "--headless") {
            options.headless = true;
            continue;
        }
        if (option == "--debug") {
            options.debug = true;
            continue;
        }
        if (option == "--overlay") {
            options.overlay = true;
            continue;
        }
        if (option == "--god") {
            options.god = true;
            continue;
        }
        if (option == "--watch") {
            options.watch = true;
            continue;
        }
        if (option == "--check") {
            options.check = true;
            continue;
        }
        if (option == "--trust") {
            options.trust = true;
            continue;
        }
        if (option == "--autopilot") {
            options.autopilot = true;
            continue;
        }
        if (option == "--list") {
            options.list = true;
            continue;
        }
        // A data set whose name begins with "-" is given as "./-name".
        if (!option.empty() && option[0] != '-') {
            // A second path is refused even when it equals the first.
            if (!options.data_set.empty()) {
                error = "one data set at a time: " + options.data_set + " or " + option;
                return OPTIONS_BAD;
            }
            options.data_set = option;
            continue;
        }
        // An empty argument arrives here too, as it is neither a flag nor a path, and is refused
        // as unknown.
        if (!takes_value(option)) {
            error = "unknown option " + option;
            return OPTIONS_BAD;
        }
        if (k + 1 >= arguments.size()) {
            error = option + " needs a value";
            return OPTIONS_BAD;
        }
        // Moves k on, so the loop does not read the value as an option or a path. The value is
        // taken whatever it looks like: "--record --debug" records to a file called "--debug", and
        // "--frames -5" is refused by its range.
        const std::string& value = arguments[++k];
        long long number = 0;
        if (option == "--frames") {
            // 0 is a valid count, distinct from the -1 that stands for no limit.
            if (!parse_number(value, 0, 1000000000000LL, number)) {
                error = "--frames takes a whole number of steps, not " + value;
                return OPTIONS_BAD;
            }
            options.frames = number;
        } else if (option == "--seed") {
            if (!parse_number(value, 0, 4294967295LL, number)) {
                error = "--seed takes a whole number from 0 to 4294967295, not " + value;
                return OPTIONS_BAD;
            }
            // Kept apart from the number so that "--seed 0" is a seed like any other; without the
            // flag CRunInput takes the replay's seed or the clock's. The range ends at the largest
            // 32-bit value, so the cast loses nothing.
            options.seeded = true;
            options.seed = static_cast<unsigned>(number);
        } else if (option == "--hash-every") {
            if (!parse_number(value, 0, 1000000000000LL, number)) {
                error = "--hash-every takes a whole number of steps from 0, not " + value;
                return OPTIONS_BAD;
            }
            options.hash_every = number;
        } else if (option == "--lua-memory") {
            // At least room for the libraries and the shipped scripts; at
            // most what an address space of 64 bits could hand out.
            if (!parse_number(value, 16, 1LL << 30, number)) {
                error = "--lua-memory takes a whole number of mebibytes from 16, not " + value;
                return OPTIONS_BAD;
            }
            options.lua_memory = number;
        } else if (option == "--time-limit") {
            // Written straight into the options, as the types agree; a refused value leaves the
            // default there.
            if (!parse_seconds(value, 0.05, 3600, options.time_limit)) {
                error = "--time-limit takes seconds from 0.05 to 3600, not " + value;
                return OPTIONS_BAD;
            }
        } else if (option == "--scale") {
            if (!parse_number(value, 1, 4, number)) {
                error = "--scale takes 1, 2, 3 or 4, not " + value;
                return OPTIONS_BAD;
            }
            options.scale = static_cast<int>(number);
            // Tells "--scale 1" from no --scale at all, which would both leave a scale of 1.
            options.scale_given = true;
        } else if (option == "--stage") {
            // Starts at 1 because a stage of 0 means that none was given, which CRunInput tests
            // with stage > 0.
            if (!parse_number(value, 1, 99, number)) {
                error = "--stage takes a stage number from 1 to 99, not " + value;
                return OPTIONS_BAD;
            }
            options.stage = static_cast<int>(number);
        } else if (option == "--skip-to") {
            // The number is tried first, the mark's name only when that fails. Each form resets
            // the other, so at most one is set and the last one given counts: "--skip-to 500
            // --skip-to boss" leaves skip_mark "boss" and skip_frame -1.
            if (parse_number(value, 1, 1000000000000LL, number)) {
                options.skip_frame = number;
                options.skip_mark.clear();
            } else if (is_mark_name(value)) {
                options.skip_mark = value;
                options.skip_frame = -1;
            } else {
                error = "--skip-to takes a whole world step from 1 or a mark's name (letters, "
                        "digits, _ - ., not a number), not " +
                        value;
                return OPTIONS_BAD;
            }
        } else if (option == "--difficulty") {
            // 0 is left out of the range because it stands for not given, in which case a replay's
            // own difficulty holds.
            if (!parse_number(value, 1, 3, number)) {
                error = "--difficulty takes 1, 2 or 3, not " + value;
                return OPTIONS_BAD;
            }
            options.difficulty = static_cast<int>(number);
        } else if (value.empty()) {
            // From here on only options naming a file or folder are left. An empty name would look
            // the same as an option not given, as CRunInput tests record and replay with empty(),
            // so it is refused instead of being passed over.
            error = option + " needs a file name";
            return OPTIONS_BAD;
        } else if (option == "--lua-api") {
            options.lua_api = value;
        } else if (option == "--record") {
            options.record = value;
        } else if (option == "--replay") {
            options.replay = value;
        } else if (option == "--report-plot") {
            options.report_plot = value;
        } else {
            // Only --report can get here: takes_value has turned away unknown names, and the other
            // names it lists have branches above.
            options.report = value;
        }
    }
    // The test for an empty name is needed because a plain run has both names empty, and so equal.
    if (!options.record.empty() && options.record == options.replay) {
        error = "--record and --replay name the same file";
        return OPTIONS_BAD;
    }
    // CRunInput::step asks the pilot only when there is no replay, so with both given the pilot
    // would never steer.
    if (options.autopilot && !options.replay.empty()) {
        error = "--autopilot and --replay both steer in place of the devices: give one";
        return OPTIONS_BAD;
    }
    return OPTIONS_RUN;
}

// Works on the raw arguments and follows the same rules as parse_options for what is a value and
// what is a path. With the path "new", "--debug --stage 2 old --scale 3" becomes "--debug --scale
// 3 new".
std::vector<std::string> arguments_for_data_set(const std::vector<std::string>& arguments,
                                                const std::string& path) {
    std::vector<std::string> kept;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        // Has to come before the takes_value test, which knows both names and would keep them. The
        // extra step drops the value as well; if there is none, k just runs past the end and the
        // loop stops.
        if (argument == "--stage" || argument == "--skip-to") {
            ++k;
            continue;
        }
        // The value is copied together with its option, before the path test below can see it: the
        // 3 of "--scale 3" does not begin with "-" and would be dropped as the old data set.
        if (takes_value(argument)) {
            kept.push_back(argument);
            if (k + 1 < arguments.size())
                kept.push_back(arguments[++k]);
            continue;
        }
        // The same test by which parse_options recognizes a path, so the old data set goes and the
        // new one does not become a second.
        if (argument == "--trust" || (!argument.empty() && argument[0] != '-'))
            continue;
        kept.push_back(argument);
    }
    // Nothing is added for the game's own set, since parse_options would refuse an empty argument.
    // A path beginning with "-" has to come in as "./-name", or it would be read as an option.
    if (!path.empty())
        kept.push_back(path);
    return kept;
}
