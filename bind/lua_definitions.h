// What an editor needs to know of the script API, made from the table of
// script functions (script_api.h), the constants and the engine's globals
// (bind.h), and the --- annotations beside the helpers of the data set's
// hero script: definitions for the Lua language server, with which an
// editor completes every function with its arguments, their types and
// units, its typed results and one line of help, and warns of a misspelt
// one; and a configuration for luacheck that knows which globals a script
// may read and which it may set. vexal --lua-api FOLDER writes them beside
// a level.
#pragma once

#include <string>
#include <vector>

namespace bind {

// A global the hero script defines for levels, as its annotations say.
struct SHeroGlobal {
    std::string name;
    bool function = false;
    // A name in capitals (FX_SHOT, BOMBS_PER_LIFE): levels read it only.
    bool constant = false;
};

// The helpers of a hero script. A block of --- lines (text, then
// ---@param, ---@return or ---@type) just above a global's definition at
// the start of a line (`function name(...)`, or `name = ...`, a function
// when the block has ---@param or ---@return lines) describes it; a block
// with ---@class is kept as it is; other globals go undescribed.
struct SHeroLibrary {
    std::string definitions; // "vexal_hero.lua"
    std::vector<SHeroGlobal> globals;
};
SHeroLibrary hero_library(const std::string& source);

// "vexal_api.lua": a ---@meta file of annotated empty functions, the
// constants and the engine's globals.
std::string lua_definitions();
// ".luarc.json": Lua 5.1, with the definitions as a library.
std::string lua_project_file();
// ".luacheckrc": Lua 5.1; the engine's functions and constants, AI_table
// and the hero script's helpers and constants read-only; its other values,
// the hero callbacks, graze and lives for scripts to set; the hero script
// itself defines its helpers.
std::string luacheck_config(const SHeroLibrary& hero);

// What --lua-api writes, each file's name and text, for the data set's hero
// script (its source; "" when the data set has none).
struct SEditorFile {
    const char* name;
    std::string text;
};
std::vector<SEditorFile> editor_files(const std::string& hero_source);

} // namespace bind
