// The checker (vexal --check): reads the data set's scripts and patterns
// without running the game and finds the mistakes that would otherwise show
// only in play, each with its file and line:
//   - a script that does not compile, or does not load as the game loads
//     it (damaged byte code, not enough memory);
//   - a global name read that no script sets and the engine does not give
//     ("enbulet_create");
//   - a call of a script function with more or fewer arguments than it
//     takes;
//   - a literal sheet, sound, music or pattern name the data set lacks;
//   - a BulletML file that does not load.
// Scripts are compiled, never run: their byte code says which globals they
// read and set and which functions they call with what. Each file is loaded
// as the game loads it, under the game's limits (--lua-memory), so a file
// the game refuses (damaged byte code, or a chunk that asks for more memory
// than scripts may hold) is a mistake here too, and checking never takes
// more than playing would.
#pragma once

#include <string>
#include <vector>

struct SOptions;

struct SCheckResult {
    std::vector<std::string> findings; // "vexal/level1.luc:12: ..." in file order
    int scripts = 0;
    int patterns = 0;
};

// Checks the data set of the data root (resources/data_root.h) under the
// limits the options give the game.
SCheckResult check_data_set(const SOptions& options);
// The findings of the files that do not load as the game loads them
// (scripts that do not compile, patterns that do not parse, files too
// large to read), and nothing else: what --watch refuses to reload.
std::vector<std::string> load_failures(const SOptions& options);
