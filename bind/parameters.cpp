#include "bind/parameters.h"

#include "base/numbers.h"
#include "bind/bind.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The name under which the running C function is registered.
const char* running_function(lua_State* state) {
    lua_Debug record;
    if (!lua_getstack(state, 0, &record))
        return "?";
    lua_getinfo(state, "f", &record);
    const char* name = bind::function_name(lua_tocfunction(state, -1));
    lua_pop(state, 1);
    return name ? name : "?";
}

const char* kind_of(char letter) {
    return letter == 's' ? "a string" : "a number";
}

// Leaves the name of the function and what it expected for the --debug
// report of the error about to be raised. Only plain values here: the error
// jumps out of the caller.
void note_argument_error(lua_State* state, const char* format, int count, int bad) {
    CScript* host = CScript::host_of(state);
    if (!host || !host->is_debug())
        return;
    const char* name = running_function(state);
    char text[200];
    if (bad == 0)
        std::snprintf(text, sizeof text, "%s takes %d argument%s (\"%s\"), got %d", name,
                      static_cast<int>(std::strlen(format)), std::strlen(format) == 1 ? "" : "s",
                      format, count);
    else
        std::snprintf(text, sizeof text, "argument %d of %s must be %s", bad, name,
                      kind_of(format[bad - 1]));
    host->note_argument_error(text, name);
}

} // namespace

namespace script {

int parameters_parse(lua_State* state, const char* format, ...) {
    int count = lua_gettop(state);
    if (count != static_cast<int>(std::strlen(format))) {
        note_argument_error(state, format, count, 0);
        lua_pushstring(state, "Wrong arguments number!");
        lua_error(state);
    }
    // The library's checks below raise on the first argument that does not
    // fit; that is the one to name.
    for (int k = 1; format[k - 1]; ++k) {
        bool fits =
            format[k - 1] == 's' ? lua_isstring(state, k) != 0 : lua_isnumber(state, k) != 0;
        if (!fits) {
            note_argument_error(state, format, count, k);
            break;
        }
    }
    va_list outputs;
    va_start(outputs, format);
    for (int k = 1; format[k - 1]; ++k) {
        switch (format[k - 1]) {
        case 'i':
            // Checked as a number: the library's integer conversion is
            // undefined for NaN, infinities and numbers past 64 bits, and
            // cutting to 32 bits would wrap 2^32 + 1 round to 1.
            *va_arg(outputs, int*) = clamp_to_int(luaL_checknumber(state, k));
            break;
        case 'f':
            *va_arg(outputs, float*) = clamp_to_float(luaL_checknumber(state, k));
            break;
        case 's':
            *va_arg(outputs, const char**) = luaL_checklstring(state, k, nullptr);
            break;
        default:
            break;
        }
    }
    va_end(outputs);
    return count;
}

} // namespace script
