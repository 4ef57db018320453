// The checker (vexal --check): reads the data set's scripts and patterns
// without running the game and finds the mistakes that would otherwise show
// only in play, each with its file and line:
//   - a script that does not compile;
//   - a global name read that no script sets and the engine does not give
//     ("enbulet_create");
//   - a call of a script function with more or fewer arguments than it
//     takes;
//   - a literal sheet, sound, music or pattern name the data set lacks;
//   - a BulletML file that does not load.
// Scripts are compiled, never run: their byte code says which globals they
// read and set and which functions they call with what.
#pragma once

#include <string>
#include <vector>

struct SCheckResult {
    std::vector<std::string> findings; // "vexal/level1.luc:12: ..." in file order
    int scripts = 0;
    int patterns = 0;
};

// Checks the data set of the data root (resources/data_root.h).
SCheckResult check_data_set();
