// Definitions of the script API for the Lua language server, made from the
// table of script functions (script_api.h): an editor that knows them
// completes every function with its arguments, their types and units, and
// one line of help, and warns of a misspelt one. vexal --lua-api FOLDER
// writes them beside a level.
#pragma once

#include <string>

namespace bind {

// "vexal_api.lua": a ---@meta file of annotated empty functions, the
// constants and the engine's globals.
std::string lua_definitions();
// ".luarc.json": Lua 5.1, with the definitions as a library.
std::string lua_project_file();

} // namespace bind
