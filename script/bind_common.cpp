/*
 * Holds what the script adapters share: registration, the reverse lookup from function to name,
 * and the checks that report a bad call. Messages begin with the place that the state's host
 * gives, or with nothing when there is no host. A missing object only skips the call, while a
 * missing sheet ends the game.
 */
#include "script/bind.h"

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

// One map serves every Lua state. A function registered under two names is reported by the later
// one, though both globals work.
std::map<lua_CFunction, const char*>& names() {
    static std::map<lua_CFunction, const char*> registered;
    return registered;
}

} // namespace

void register_functions(lua_State* state, const luaL_Reg* functions) {
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_register(state, entry->name, entry->func);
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
    return where.empty() ? where : where + " ";
}

bool unavailable(lua_State* state, const void* object, const char* function) {
    if (object)
        return false;
    game::log_line(place(state) + function + ": the game has not started yet; call ignored");
    return true;
}

void require_sheet(lua_State* state, const char* name) {
    if (game::ssmanager->find(name))
        return;
    game::log_line(place(state) + "could not find " + name + "! Did you load it properly?");
    game::fatal_exit();
}

bool debugging(lua_State* state) {
    CScript* host = CScript::host_of(state);
    return host && host->is_debug();
}

} // namespace bind
