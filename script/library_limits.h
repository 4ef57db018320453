// The standard Lua libraries as the level scripts get them: all of them, less
// the few functions through which a script could reach past its own values
// into what the engine and the Lua runtime rely on.
//
// A data set that is not trusted (one the player got from someone else)
// gets less, a sandbox: it reads its own files and keeps files in a folder
// of its own, and nothing else of the machine. Refused there: opening any
// other file (io.open, io.lines, io.input, io.output, also through ".." or
// a symbolic link), io.popen, os.execute, os.exit, os.getenv but for the
// locale's variables, changing the locale, os.remove, os.rename and
// os.tmpname outside its own folder, dofile, loadfile and require outside
// the data set (require finds Lua modules in the data set alone), and the
// debug library but for debug.traceback. Each refusal is the script's error
// and names the function and why.
#pragma once

#include <string>

struct lua_State;

namespace script {

// Whether the scripts of a level run sandboxed, and where.
struct SSandbox {
    // Off for the shipped data set and a working directory's: the full
    // library as limit_libraries leaves it.
    bool limited = false;
    // Where the data set's files are read, as open_data_file_beneath takes
    // it (resources/data_stream.h): "vexal" for the data set the game reads
    // (vexal/ or vexal.dat below the data root), an absolute folder, an
    // archive's path, or one without its ".dat".
    std::string data_set = "vexal";
    // The data set's own folder, an absolute path, made when the first file
    // is written there; "" for none, where nothing can be written.
    std::string own_folder;
};

// Called once, right after the standard libraries are opened.
void limit_libraries(lua_State* state);

// Called once after limit_libraries, before any script runs.
void limit_to_data_set(lua_State* state, const SSandbox& sandbox);

} // namespace script
