// The script API: 59 global functions in the namespace bind, one table per
// area, registered in this order by CScript::do_binds. Each function is a
// thin adapter: it checks its arguments with script::parameters_parse, calls
// one operation of a world object and pushes the results.
//
// Lua raises errors with longjmp: no C++ object with a destructor may be
// alive in a frame that a Lua error can cross, so arguments are parsed into
// plain values first and errors are raised only once such objects are gone.
#pragma once

#include <string>

struct lua_State;
struct luaL_Reg;

namespace bind {

// Stores every function of a null-terminated list as a plain global.
void register_functions(lua_State* state, const luaL_Reg* functions);

// The name a script function was registered under, or null; for reports
// that must name the function however a script called it.
const char* function_name(int (*function)(lua_State*));

void register_threads(lua_State* state);    // wait_time ... thread_start (5)
void register_world(lua_State* state);      // engine_ ..., spritesheet_load, hero_ (8)
void register_bullets(lua_State* state);    // enbullet_ (12)
void register_sprites(lua_State* state);    // sprite_ (21)
void register_particles(lua_State* state);  // particle_ (4)
void register_background(lua_State* state); // background_ (5)
void register_sound(lua_State* state);      // sound_, music_ (4)

// The load-time code of "init" and "hero" runs before the engine, the hero,
// the bullet and particle managers, the background and the sound box exist.
// A function that needs one of them calls this with it first: when it is
// null, the call is reported on the error stream (with --debug, after the
// script's place) and the function must return at once without results.
bool unavailable(lua_State* state, const void* object, const char* function);

// "chunk:line: " of the calling script with --debug, else "": what every
// message a script causes starts with.
std::string place(lua_State* state);

// A sheet that was never loaded ends the game with "could not find NAME!
// Did you load it properly?" (with --debug, after the script's place).
void require_sheet(lua_State* state, const char* name);

// Whether the host of the calling state runs with --debug.
bool debugging(lua_State* state);

} // namespace bind
