// Registration of the script API and what its functions share: the global
// constants, the messages of calls that come too early or name what was
// never loaded.
#include "bind/bind.h"

#include "base/geometry.h"
#include "base/layer.h"
#include "base/log.h"
#include "base/shown_text.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/off_field_births.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace bind {

// These must equal the engine's own values: the field's size, the layers.
const SGlobalNumber GLOBAL_NUMBERS[] = {
    {"GAME_FIELD_WIDTH", FIELD_WIDTH, "The playfield's width, pixels."},
    {"GAME_FIELD_HEIGHT", FIELD_HEIGHT, "The playfield's height, pixels."},
    {"LAYER_BACKGROUND", LAYER_BACKGROUND, "The layer drawn first, under the particles."},
    {"LAYER_ENEMY_BULLET", LAYER_ENEMY_BULLET, "The enemy bullets' layer."},
    {"LAYER_ENEMY", LAYER_ENEMY, "The enemies' layer."},
    {"LAYER_HERO_BULLET", LAYER_HERO_BULLET, "The hero's shots' layer."},
    {"LAYER_HERO", LAYER_HERO, "The hero's layer."},
    {"LAYER_EMBLEM", LAYER_EMBLEM, "The layer drawn last: captions, text, effects."},
    {"CONTROL_BULLET", 0, "Free for scripts."},
    {"CONTROL_SPRITE", 1, "Free for scripts."},
};
const std::size_t GLOBAL_NUMBER_COUNT = sizeof GLOBAL_NUMBERS / sizeof GLOBAL_NUMBERS[0];

// The callbacks must be the names the engine and the bullet and laser
// passes run (script/script.h's run_function).
const SEngineGlobal ENGINE_GLOBALS[] = {
    {"graze", "integer", true,
     "The hero script's count of grazes; the engine sets it to 0 at each start."},
    {"lives", "integer", true, "The hero script's lives; the engine sets it to 3 at each start."},
    {"AI_table", "table<string, thread>", false,
     "The live script threads under \"0x\" and their start number in hexadecimal: a mirror "
     "for scripts to read (the engine keeps its threads elsewhere)."},
    {"hero_focus_begin", "fun()?", true,
     "Called in the frame focus is pressed, before hero_focus."},
    {"hero_focus", "fun()?", true, "Called in every frame focus is held."},
    {"hero_focus_end", "fun()?", true, "Called in the frame focus is released."},
    {"hero_fire_begin", "fun()?", true,
     "Called in the frame fire is pressed, before hero_fire (not while the weapon is locked)."},
    {"hero_fire", "fun()?", true,
     "Called in every frame fire is held (not while the weapon is locked)."},
    {"hero_fire_end", "fun()?", true,
     "Called in the frame fire is released (not while the weapon is locked)."},
    {"hero_graze", "fun()?", true, "Called when a bullet or laser grazes the hero."},
    {"hero_die", "fun()?", true, "Called when a bullet or laser hits the hero."},
    {"hero_bomb", "fun()?", true, "Called when a bomb has gone off."},
};
const std::size_t ENGINE_GLOBAL_COUNT = sizeof ENGINE_GLOBALS / sizeof ENGINE_GLOBALS[0];

// Puts the numbers and then the functions into the global table as plain globals. Each function
// becomes a closure over the shared trampoline, with a pointer to its own record in
// bindings->functions as its one upvalue. Those are raw pointers, so bindings must outlive the Lua
// state, and nothing may add to or clear the vector while scripts can still call in.
void register_all(lua_State* state, SBindings* bindings) {
    for (std::size_t k = 0; k < GLOBAL_NUMBER_COUNT; ++k) {
        const SGlobalNumber& global = GLOBAL_NUMBERS[k];
        lua_pushstring(state, global.name);
        lua_pushnumber(state, global.value);
        // A raw set runs no metamethod of the global table. It pops both the key and the value, so
        // the stack is level again after each round.
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    bindings->functions.clear();
    // The room must be reserved before the first push: the address of back() is handed to Lua
    // below, and a vector that grew midway would move its records and leave the earlier closures
    // pointing at freed memory.
    bindings->functions.reserve(script_api().size());
    for (const SScriptFunction* function : script_api()) {
        bindings->functions.push_back(SBoundFunction{bindings, function, function->argument_count(),
                                                     function->required_count()});
        lua_pushstring(state, function->name);
        lua_pushlightuserdata(state, &bindings->functions.back());
        lua_pushcclosure(state, trampoline, 1);
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
}

// Works only while a closure made by register_all is running, because the record is read from that
// closure's first upvalue. From there its bound pointer leads to the shared bindings.
SBindings& bindings(lua_State* state) {
    return *static_cast<const SBoundFunction*>(lua_touserdata(state, lua_upvalueindex(1)))->bound;
}

std::string place(lua_State* state) {
    CScript* host = CScript::host_of(state);
    std::string where = host ? host->caller_place(state) : "";
    // The blank is added only when there is a place, so callers can put their text straight after
    // the result: "p" gives "p ", and an unknown place gives "" with no stray blank in front.
    return where.empty() ? where : where + " ";
}

// A state without a host still gets its message out, through the log.
void tell(lua_State* state, const std::string& line) {
    if (CScript* host = CScript::host_of(state))
        host->tell(line);
    else
        game::log_line(line);
}

// True means the caller must return at once without doing its work; the report has then already
// been made here.
bool unavailable(lua_State* state, const char* function) {
    if (bindings(state).started)
        return false;
    tell(state, place(state) + function + ": the game has not started yet; call ignored");
    return true;
}

void require_sheet(lua_State* state, const char* name) {
    if (bindings(state).sheets->find_sheet(name))
        return;
    const CScript* host = CScript::host_of(state);
    // Ends the game rather than raising a script error, so a script's pcall does not get to handle
    // a missing sheet.
    game::fatal((host ? host->moment() : std::string()) + place(state) + "could not find " +
                shown_name(name) + "! Did you load it properly?");
}

// Does not return: each path ends in the throw, and callers rely on that to use their prototype
// pointer afterwards without a second check. The number comes signed, so a negative one is
// reported as the script wrote it.
void incorrect_proto(CCall& call, long long number) {
    CScript* host = CScript::host_of(call.state);
    if (host && host->is_debug()) {
        const std::size_t count = call.bound.bullets->proto_count();
        // The detail goes to the host before the throw and the error text stays the same with or
        // without debugging. With three prototypes the range reads "0 to 2"; a count of 0 needs
        // its own wording because count - 1 would wrap round.
        host->note_error_detail(
            "incorrect proto",
            std::string(call.function.name) + " was given prototype " + std::to_string(number) +
                (count == 0 ? std::string("; no prototype is made yet")
                            : "; the prototypes are 0 to " + std::to_string(count - 1)));
    }
    throw CScriptError("incorrect proto");
}

bool debugging(lua_State* state) {
    CScript* host = CScript::host_of(state);
    return host && host->is_debug();
}

void note_off_field(CCall& call, COffFieldBirths& births, unsigned* place, const char* what) {
    // A null place means there is nothing to record for this birth, so callers may pass the result
    // of their lookup unchecked.
    if (!place)
        return;
    if (CScript* host = CScript::host_of(call.state))
        *place = births.place(host->author_place(call.state, 1),
                              std::string(call.function.name) + ": " + what + " made here");
}

// Only warns: it neither throws nor stops the caller, which must itself hand back its value for
// "none made". Without a host the refusal is silent.
void refuse_past_limit(CCall& call, std::size_t limit, const std::string& what) {
    if (CScript* host = CScript::host_of(call.state))
        host->warn(call.state, std::string(call.function.name) + ": " + std::to_string(limit) +
                                   " " + what + ", the most there may be; none made");
}

} // namespace bind
