// Compiles Lua 5.1 script sources without running them, so that a syntax
// error in a shipped script fails the data build instead of silently
// disabling the script in the game (which reports no script errors).
//
// Usage: vexal_check_script <file.lua>...
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.lua>...\n", argv[0]);
        return 2;
    }
    lua_State* state = luaL_newstate();
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        if (luaL_loadfile(state, argv[i]) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
            ++failures;
        }
        lua_settop(state, 0);
    }
    lua_close(state);
    return failures ? 1 : 0;
}
