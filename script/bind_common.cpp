#include "script/bind.h"

#include "core/log.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace bind {

void register_functions(lua_State* state, const luaL_Reg* functions) {
    for (const luaL_Reg* entry = functions; entry->name; ++entry)
        lua_register(state, entry->name, entry->func);
}

bool unavailable(const void* object, const char* function) {
    if (object)
        return false;
    game::log_line(std::string(function) + ": the game has not started yet; call ignored");
    return true;
}

} // namespace bind
