// Registration of the script API and what its functions share: the
// bindings, the global constants, the messages of calls that come too early
// or name what was never loaded.
#include "bind/bind.h"

#include "base/geometry.h"
#include "base/layer.h"
#include "base/log.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <map>
#include <string>

namespace bind {

namespace {

// Puts the script API into a Lua state and gives its functions their shared helpers. register_all
// stores the constants and then runs each area's registration, which comes back to
// register_functions to make closures carrying the SBindings pointer. A running function gets that
// pointer back through bindings, and unavailable and require_sheet build their checks on it. This
// map is shared by all states and remembers the name of each registered function.
std::map<lua_CFunction, const char*>& names() {
    static std::map<lua_CFunction, const char*> registered;
    return registered;
}

struct SGlobalNumber {
    const char* name;
    int value;
};

// These must equal the engine's own values: the field's size, the layers.
const SGlobalNumber GLOBAL_NUMBERS[] = {
    {"GAME_FIELD_WIDTH", FIELD_WIDTH},
    {"GAME_FIELD_HEIGHT", FIELD_HEIGHT},
    {"LAYER_BACKGROUND", LAYER_BACKGROUND},
    {"LAYER_ENEMY_BULLET", LAYER_ENEMY_BULLET},
    {"LAYER_ENEMY", LAYER_ENEMY},
    {"LAYER_HERO_BULLET", LAYER_HERO_BULLET},
    {"LAYER_HERO", LAYER_HERO},
    {"LAYER_EMBLEM", LAYER_EMBLEM},
    {"CONTROL_BULLET", 0},
    {"CONTROL_SPRITE", 1},
};

} // namespace

void register_all(lua_State* state, SBindings* bindings) {
    for (const SGlobalNumber& global : GLOBAL_NUMBERS) {
        lua_pushstring(state, global.name);
        lua_pushnumber(state, global.value);
        // Takes the key and the value off the stack, so the loop leaves it balanced, and stores
        // without calling any metamethod of the global table.
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    register_threads(state, bindings);
    register_world(state, bindings);
    register_bullets(state, bindings);
    register_lasers(state, bindings);
    register_bulletml(state, bindings);
    register_sprites(state, bindings);
    register_particles(state, bindings);
    register_background(state, bindings);
    register_sound(state, bindings);
    register_game(state, bindings);
}

SBindings& bindings(lua_State* state) {
    // The upvalue index refers to the function now running, so this works only inside a closure
    // made by register_functions.
    return *static_cast<SBindings*>(lua_touserdata(state, lua_upvalueindex(1)));
}

void register_functions(lua_State* state, SBindings* bindings, const luaL_Reg* functions) {
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushstring(state, entry->name);
        lua_pushlightuserdata(state, bindings);
        lua_pushcclosure(state, entry->func, 1);
        lua_rawset(state, LUA_GLOBALSINDEX);
        // Only the pointer to the name is kept, so the text must outlive the map, as string
        // literals do. Registering again for another state just overwrites the entry.
        names()[entry->func] = entry->name;
    }
}

const char* function_name(lua_CFunction function) {
    auto found = names().find(function);
    return found == names().end() ? nullptr : found->second;
}

std::string place(lua_State* state) {
    CScript* host = CScript::host_of(state);
    std::string where = host ? host->caller_place(state) : "";
    // The space is added only when there is a place, so messages without one start directly with
    // their own text.
    return where.empty() ? where : where + " ";
}

bool unavailable(lua_State* state, const char* function) {
    if (bindings(state).started)
        return false;
    game::log_line(place(state) + function + ": the game has not started yet; call ignored");
    return true;
}

void require_sheet(lua_State* state, const char* name) {
    // Returns silently when the sheet is found; otherwise the message is logged first, since the
    // exit below ends the game.
    if (bindings(state).sheets->find_sheet(name))
        return;
    game::log_line(place(state) + "could not find " + name + "! Did you load it properly?");
    game::fatal_exit();
}

bool debugging(lua_State* state) {
    CScript* host = CScript::host_of(state);
    return host && host->is_debug();
}

} // namespace bind
