// The Lua glue: the script API's global functions and constants. Each
// function is a row of the script API (bind/script_api.h) with a typed body
// in the bind_<area>.cpp of its table; every row is registered as a C
// closure over the level's SBindings, what the functions may reach. The glue
// sits above the script host, gameplay and graphics; none of them knows it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bind/script_api.h"

struct lua_State;
struct SPlayState;
class CMarkBook;
class COffFieldBirths;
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
// and the world's ground, sound box, state of play and marks. The load-time
// code of "init" and "hero" runs before the game starts: until then
// (started false) the functions that need the game report the call and do
// nothing.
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
    CMarkBook* marks = nullptr; // the run's, which outlives levels
    CScriptThreads* threads = nullptr;
    CHero* hero = nullptr;         // set when the game starts
    IGameServices* game = nullptr; // the engine's stages, settings and scores
    bool started = false;
    // Where the running function's body leaves its results (bind/script_api.h).
    bind::CResults results;
    // What each function's closure holds, one per row (made once, never
    // moved while the state lives).
    std::vector<bind::SBoundFunction> functions;
};

namespace bind {

// The number constants every script finds among its globals.
struct SGlobalNumber {
    const char* name;
    int value;
    const char* help;
};
extern const SGlobalNumber GLOBAL_NUMBERS[];
extern const std::size_t GLOBAL_NUMBER_COUNT;

// The other globals the engine reads or sets: the hero callbacks it calls
// by name, the counts it sets at each start, the mirror of the threads.
struct SEngineGlobal {
    const char* name;
    const char* type; // as the Lua language server writes types
    // Scripts set it (a callback they define, a count the hero script
    // keeps); otherwise they only read it.
    bool scripts_set;
    const char* help;
};
extern const SEngineGlobal ENGINE_GLOBALS[];
extern const std::size_t ENGINE_GLOBAL_COUNT;

// Registers the script API (every row of script_api()) and the constants
// as globals of the state, every function bound to the bindings, which must
// outlive the state.
void register_all(lua_State* state, SBindings* bindings);

// The bindings of the running script function (for a raw body).
SBindings& bindings(lua_State* state);

// Before the game has started, a call of a function that needs it is
// reported on the error stream (with --debug, after the script's place)
// and does nothing: true then.
bool unavailable(lua_State* state, const char* function);

// "chunk:line: " of the calling script with --debug, else "": what every
// message a script causes starts with.
std::string place(lua_State* state);

// Writes a line the calling script caused on the error stream, after the
// host's step and mark (script/script.h).
void tell(lua_State* state, const std::string& line);

// A sheet that was never loaded is the fatal error "could not find NAME!
// Did you load it properly?" (with --debug, after the script's place),
// after the host's step and mark as every line a script causes; raised as
// every fatal error is inside a body (bind/script_api.h).
void require_sheet(lua_State* state, const char* name);

// Raises "incorrect proto" for a prototype number that names none; with
// --debug the report of the error adds the number and the numbers there are.
[[noreturn]] void incorrect_proto(CCall& call, long long number);

// Whether the host of the calling state runs with --debug.
bool debugging(lua_State* state);

// A bullet or laser the call made beyond the field's margin (place is
// what off_field_place gave, null for any other): its place is the
// script's line and what says what it is ("a bullet"), for the warning
// should it leave at its first move (gameplay/off_field_births.h).
void note_off_field(CCall& call, COffFieldBirths& births, unsigned* place, const char* what);
// The call asked for more of something than the engine keeps (sprites,
// bullets, lasers, particles): "FUNCTION: LIMIT WHAT, the most there may
// be; none made" as a warning at the script's place; the caller makes
// nothing.
void refuse_past_limit(CCall& call, std::size_t limit, const std::string& what);

} // namespace bind
