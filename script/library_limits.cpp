#include "script/library_limits.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Stands in for a function that scripts do not get: calling it raises its
// reason, which is clearer than calling a nil value.
int refused(lua_State* on) {
    return luaL_error(on, "%s", lua_tostring(on, lua_upvalueindex(1)));
}

void set_refused(lua_State* state, const char* field, const char* reason) {
    lua_pushstring(state, reason);
    lua_pushcclosure(state, refused, 1);
    lua_setfield(state, -2, field);
}

// Lua 5.1 does not check precompiled chunks: a damaged or crafted one
// corrupts memory. The engine loads the data set's compiled scripts itself;
// what a script loads on its own must be source text.
const char* const BINARY_REFUSED = "precompiled chunks cannot be loaded by a script";

bool is_binary(const char* text, size_t length) {
    return length > 0 && text[0] == LUA_SIGNATURE[0];
}

// Leaves the chunk, or nil and the message, as the library's loaders do.
int load_text(lua_State* on, const char* text, size_t length, const char* name) {
    if (is_binary(text, length)) {
        lua_pushnil(on);
        lua_pushstring(on, BINARY_REFUSED);
        return 2;
    }
    if (luaL_loadbuffer(on, text, length, name) == 0)
        return 1;
    lua_pushnil(on);
    lua_insert(on, -2);
    return 2;
}

int safe_loadstring(lua_State* on) {
    size_t length = 0;
    const char* text = luaL_checklstring(on, 1, &length);
    const char* name = luaL_optstring(on, 2, text);
    return load_text(on, text, length, name);
}

// load(reader [, name]): the reader's pieces are joined first, so the chunk
// can be looked at before Lua reads it.
int safe_load(lua_State* on) {
    luaL_checktype(on, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(on, 2, "=(load)");
    lua_settop(on, 2);
    lua_pushliteral(on, ""); // the text so far, at 3
    for (;;) {
        lua_pushvalue(on, 1);
        if (lua_pcall(on, 0, 1, 0) != 0) {
            lua_pushnil(on);
            lua_insert(on, -2);
            return 2;
        }
        if (lua_isnil(on, -1)) {
            lua_pop(on, 1);
            break;
        }
        if (!lua_isstring(on, -1)) {
            lua_pushnil(on);
            lua_pushliteral(on, "reader function must return a string");
            return 2;
        }
        if (lua_objlen(on, -1) == 0) {
            lua_pop(on, 1);
            break;
        }
        lua_concat(on, 2);
    }
    size_t length = 0;
    const char* text = lua_tolstring(on, 3, &length);
    return load_text(on, text, length, name);
}

// Reads a whole file (standard input when no name is given) as loadfile
// does: a first line that starts with '#' is skipped but still counted, so
// line numbers in messages stay right.
int read_and_load(lua_State* on, const char* path) {
    std::FILE* file = path ? std::fopen(path, "rb") : stdin;
    if (!file) {
        lua_pushnil(on);
        lua_pushfstring(on, "cannot open %s: %s", path, std::strerror(errno));
        return 2;
    }
    luaL_Buffer buffer;
    luaL_buffinit(on, &buffer);
    int first = std::getc(file);
    if (first == '#') {
        while (first != EOF && first != '\n')
            first = std::getc(file);
    }
    if (first != EOF)
        luaL_addchar(&buffer, static_cast<char>(first));
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        luaL_addlstring(&buffer, block, got);
    bool failed = std::ferror(file) != 0;
    if (path)
        std::fclose(file);
    luaL_pushresult(&buffer);
    if (failed) {
        lua_pushnil(on);
        lua_pushfstring(on, "cannot read %s", path ? path : "stdin");
        return 2;
    }
    size_t length = 0;
    const char* text = lua_tolstring(on, -1, &length);
    if (path)
        lua_pushfstring(on, "@%s", path);
    else
        lua_pushliteral(on, "=stdin");
    return load_text(on, text, length, lua_tostring(on, -1));
}

int safe_loadfile(lua_State* on) {
    const char* path = luaL_optstring(on, 1, nullptr);
    return read_and_load(on, path);
}

int safe_dofile(lua_State* on) {
    const char* path = luaL_optstring(on, 1, nullptr);
    lua_settop(on, 1);
    if (read_and_load(on, path) != 1)
        return lua_error(on);
    lua_call(on, 0, LUA_MULTRET);
    return lua_gettop(on) - 3; // past the name, the text and the chunk name
}

// What stays in the debug library reads only. The rest could clear the
// registry that keeps the running threads alive (getregistry), take the
// instruction budget's hook away (sethook), give the io library's files
// finalizers or environments that crash it (setmetatable, getmetatable,
// setfenv, getfenv), change values in frames of the engine's own calls
// (setlocal, setupvalue), or wait on the terminal (debug).
void limit_debug(lua_State* state) {
    static const char* const KEPT[] = {"traceback", "getinfo", "getlocal", "getupvalue", "gethook"};
    lua_getglobal(state, "debug");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_newtable(state);
    for (const char* name : KEPT) {
        lua_getfield(state, -2, name);
        lua_setfield(state, -2, name);
    }
    const char* const REMOVED[] = {"debug",   "getfenv",  "getmetatable", "getregistry", "setfenv",
                                   "sethook", "setlocal", "setmetatable", "setupvalue"};
    for (const char* name : REMOVED) {
        lua_pushfstring(state, "debug.%s is not available to level scripts", name);
        lua_pushcclosure(state, refused, 1);
        lua_setfield(state, -2, name);
    }
    lua_remove(state, -2);
    lua_pushvalue(state, -1);
    lua_setglobal(state, "debug");
    lua_getglobal(state, "package");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "loaded");
        if (lua_istable(state, -1)) {
            lua_pushvalue(state, -3);
            lua_setfield(state, -2, "debug");
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
}

// Native libraries run outside anything the engine can stop or check.
// require still finds Lua modules.
void limit_package(lua_State* state) {
    lua_getglobal(state, "package");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    set_refused(state, "loadlib",
                "package.loadlib: native libraries are not available to "
                "level scripts");
    lua_pushliteral(state, "");
    lua_setfield(state, -2, "cpath");
    lua_getfield(state, -1, "loaders");
    if (lua_istable(state, -1)) {
        // The preload and Lua loaders stay; the two native ones go.
        for (int k = static_cast<int>(lua_objlen(state, -1)); k > 2; --k) {
            lua_pushnil(state);
            lua_rawseti(state, -2, k);
        }
    }
    lua_pop(state, 2);
}

// A finalizer put on the files' metatable would run script code with the
// instruction hook off, and outside any protected call when the engine
// triggers the collection: an endless loop would freeze the game, an error
// end it.
void lock_file_metatable(lua_State* state) {
    luaL_getmetatable(state, LUA_FILEHANDLE);
    if (lua_istable(state, -1)) {
        lua_pushboolean(state, 0);
        lua_setfield(state, -2, "__metatable");
    }
    lua_pop(state, 1);
}

void replace_loaders(lua_State* state) {
    const luaL_Reg LOADERS[] = {{"loadstring", safe_loadstring},
                                {"load", safe_load},
                                {"loadfile", safe_loadfile},
                                {"dofile", safe_dofile}};
    for (const luaL_Reg& loader : LOADERS) {
        lua_pushcfunction(state, loader.func);
        lua_setglobal(state, loader.name);
    }
}

} // namespace

namespace script {

void limit_libraries(lua_State* state) {
    limit_debug(state);
    limit_package(state);
    lock_file_metatable(state);
    replace_loaders(state);
    // Finalizers of newproxy's userdata would run script code the same way
    // as those on files; no level needs them.
    lua_pushnil(state);
    lua_setglobal(state, "newproxy");
}

} // namespace script
