// The Lua glue: the script API's global functions and constants, one file
// per table (bind_<area>.cpp), each function a thin adapter that checks its
// arguments with script::parameters_parse, calls one operation of the world
// and pushes the results. Every function is registered as a C closure whose
// one upvalue is the level's SBindings: what the function may reach. The
// glue sits above the script host, gameplay and graphics; none of them
// knows it.
//
// Lua raises errors with longjmp: no C++ object with a destructor may be
// alive in a frame that a Lua error can cross, so arguments are parsed into
// plain values first and errors are raised only once such objects are gone.
#pragma once

#include <string>

struct lua_State;
struct luaL_Reg;
struct SPlayState;
class CBack;
class CBoomBox;
class CEnemyBulletManager;
class CHero;
class IGameServices;
class CLaserManager;
class CParticleManager;
class CPatternManager;
class CScriptThreads;
class CSpriteManager;
class CSpriteSheetManager;

// What the script functions of one level reach: the level's own objects,
// and the world's ground, sound box and state of play. The load-time code of
// "init" and "hero" runs before the game starts: until then (started false)
// the functions that need the game report the call and do nothing.
struct SBindings {
    CSpriteSheetManager* sheets = nullptr;
    CSpriteManager* sprites = nullptr;
    CEnemyBulletManager* bullets = nullptr;
    CLaserManager* lasers = nullptr;
    CPatternManager* patterns = nullptr;
    CParticleManager* particles = nullptr;
    CBack* background = nullptr;
    CBoomBox* sound = nullptr;
    SPlayState* play = nullptr;
    CScriptThreads* threads = nullptr;
    CHero* hero = nullptr;         // set when the game starts
    IGameServices* game = nullptr; // the engine's stages, settings and scores
    bool started = false;
};

namespace bind {

// Registers the script API (99 functions, the constants) as globals of the
// state, every function bound to the bindings, which must outlive the state.
void register_all(lua_State* state, SBindings* bindings);

// The bindings of the running script function.
SBindings& bindings(lua_State* state);

// Stores every function of a null-terminated list as a global closure over
// the bindings.
void register_functions(lua_State* state, SBindings* bindings, const luaL_Reg* functions);

// The name a script function was registered under, or null; for reports
// that must name the function however a script called it.
const char* function_name(int (*function)(lua_State*));

void register_threads(lua_State* state, SBindings* bindings); // wait_ ..., thread_start (5)
void register_world(lua_State* state, SBindings* bindings); // engine_, spritesheet_load, hero_ (8)
void register_bullets(lua_State* state, SBindings* bindings);    // enbullet_ (19)
void register_lasers(lua_State* state, SBindings* bindings);     // enlaser_ (10)
void register_bulletml(lua_State* state, SBindings* bindings);   // bulletml_ (6)
void register_sprites(lua_State* state, SBindings* bindings);    // sprite_ (21)
void register_particles(lua_State* state, SBindings* bindings);  // particle_ (4)
void register_background(lua_State* state, SBindings* bindings); // background_ (5)
void register_sound(lua_State* state, SBindings* bindings);      // sound_, music_ (4)
void register_game(lua_State* state, SBindings* bindings); // game_, settings_, score_, replay_ (17)

// A function that needs the game calls this first: before the game has
// started, the call is reported on the error stream (with --debug, after
// the script's place) and the function must return at once without
// results.
bool unavailable(lua_State* state, const char* function);

// "chunk:line: " of the calling script with --debug, else "": what every
// message a script causes starts with.
std::string place(lua_State* state);

// A sheet that was never loaded ends the game with "could not find NAME!
// Did you load it properly?" (with --debug, after the script's place).
void require_sheet(lua_State* state, const char* name);

// Whether the host of the calling state runs with --debug.
bool debugging(lua_State* state);

} // namespace bind
