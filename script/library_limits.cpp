// The standard libraries as scripts get them (library_limits.h).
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
// corrupts memory. The data set's script files are the engine's to load
// (source text or precompiled); what a script loads on its own must be
// source text.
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

// load(reader [, name]) as the library has it, with the reader's first
// piece looked at before Lua reads the chunk. Slot 3 keeps the piece being
// read alive while Lua reads it.
const char* next_piece(lua_State* on, void* first_pending, size_t* size) {
    bool& first = *static_cast<bool*>(first_pending);
    if (first) {
        first = false;
        return lua_tolstring(on, 3, size);
    }
    luaL_checkstack(on, 2, "too many nested functions");
    lua_pushvalue(on, 1);
    lua_call(on, 0, 1);
    if (lua_isnil(on, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(on, -1))
        luaL_error(on, "reader function must return a string");
    lua_replace(on, 3);
    return lua_tolstring(on, 3, size);
}

int safe_load(lua_State* on) {
    luaL_checktype(on, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(on, 2, "=(load)");
    lua_settop(on, 2);
    lua_pushvalue(on, 1);
    if (lua_pcall(on, 0, 1, 0) != 0) {
        lua_pushnil(on);
        lua_insert(on, -2);
        return 2;
    }
    if (!lua_isnil(on, 3) && !lua_isstring(on, 3)) {
        lua_pushnil(on);
        lua_pushliteral(on, "reader function must return a string");
        return 2;
    }
    size_t length = 0;
    const char* first = lua_tolstring(on, 3, &length);
    if (is_binary(first, length)) {
        lua_pushnil(on);
        lua_pushstring(on, BINARY_REFUSED);
        return 2;
    }
    if (!first) {
        // A reader that has nothing at once gives an empty chunk.
        lua_pushliteral(on, "");
        lua_replace(on, 3);
    }
    bool first_pending = true;
    if (lua_load(on, next_piece, &first_pending, name) == 0)
        return 1;
    lua_pushnil(on);
    lua_insert(on, -2);
    return 2;
}

// Reads a file (standard input when no name is given) piece by piece, as
// loadfile does: a first line that starts with '#' is skipped but still
// counted, so line numbers in messages stay right.
struct SFileReader {
    std::FILE* file;
    bool newline_pending; // stands in for the skipped first line
    char block[4096];
};

const char* next_block(lua_State*, void* reader_state, size_t* size) {
    auto& reader = *static_cast<SFileReader*>(reader_state);
    if (reader.newline_pending) {
        reader.newline_pending = false;
        *size = 1;
        return "\n";
    }
    if (std::feof(reader.file))
        return nullptr;
    *size = std::fread(reader.block, 1, sizeof reader.block, reader.file);
    return *size > 0 ? reader.block : nullptr;
}

int read_and_load(lua_State* on, const char* path) {
    if (path)
        lua_pushfstring(on, "@%s", path);
    else
        lua_pushliteral(on, "=stdin");
    const char* chunk_name = lua_tostring(on, -1);
    SFileReader reader{path ? std::fopen(path, "rb") : stdin, false, {}};
    if (!reader.file) {
        lua_pop(on, 1);
        lua_pushnil(on);
        lua_pushfstring(on, "cannot open %s: %s", path, std::strerror(errno));
        return 2;
    }
    int first = std::getc(reader.file);
    if (first == '#') {
        while (first != EOF && first != '\n')
            first = std::getc(reader.file);
        reader.newline_pending = first == '\n';
        first = std::getc(reader.file);
    }
    if (first == LUA_SIGNATURE[0]) {
        if (path)
            std::fclose(reader.file);
        lua_pop(on, 1);
        lua_pushnil(on);
        lua_pushstring(on, BINARY_REFUSED);
        return 2;
    }
    if (first != EOF)
        std::ungetc(first, reader.file);
    // lua_load catches every error, memory errors included, so the file is
    // always closed.
    const int status = lua_load(on, next_block, &reader, chunk_name);
    const bool failed = std::ferror(reader.file) != 0;
    if (path)
        std::fclose(reader.file);
    lua_remove(on, -2); // the chunk name
    if (failed) {
        lua_pop(on, 1);
        lua_pushnil(on);
        lua_pushfstring(on, "cannot read %s", path ? path : "stdin");
        return 2;
    }
    if (status == 0)
        return 1;
    lua_pushnil(on);
    lua_insert(on, -2);
    return 2;
}

// require's loader of Lua modules, on source text only: the library's own
// loads whatever file it finds.
int load_lua_module(lua_State* on) {
    const char* name = luaL_checkstring(on, 1);
    const char* module_path = luaL_gsub(on, name, ".", LUA_DIRSEP);
    lua_getglobal(on, "package");
    lua_getfield(on, -1, "path");
    const char* templates = lua_tostring(on, -1);
    if (!templates)
        luaL_error(on, LUA_QL("package.path") " must be a string");
    luaL_Buffer tried;
    luaL_buffinit(on, &tried);
    // Each template is tried in turn, as the library's loader does.
    for (const char* at = templates; *at;) {
        while (*at == *LUA_PATHSEP)
            ++at;
        if (!*at)
            break;
        const char* stop = std::strchr(at, *LUA_PATHSEP);
        if (!stop)
            stop = at + std::strlen(at);
        lua_pushlstring(on, at, static_cast<size_t>(stop - at));
        at = stop;
        const char* file_name = luaL_gsub(on, lua_tostring(on, -1), LUA_PATH_MARK, module_path);
        lua_remove(on, -2); // the template
        if (std::FILE* probe = std::fopen(file_name, "r")) {
            std::fclose(probe);
            if (read_and_load(on, file_name) != 1)
                luaL_error(on, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", name,
                           file_name, lua_tostring(on, -1));
            return 1;
        }
        lua_pushfstring(on, "\n\tno file " LUA_QS, file_name);
        lua_remove(on, -2); // the file name
        luaL_addvalue(&tried);
    }
    luaL_pushresult(&tried);
    return 1;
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
    return lua_gettop(on) - 1; // past the name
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

// package.loadlib calls any symbol of any library as a Lua function, and a
// wrong one crashes the engine; native modules run outside anything the
// engine can stop. require still finds Lua modules.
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
        // The preload loader stays, Lua modules load as source text only,
        // and the two native loaders go.
        lua_pushcfunction(state, load_lua_module);
        lua_rawseti(state, -2, 2);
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
// end it. The metatable is hidden from getmetatable, and the files' methods
// move to a table of their own, since __index would otherwise hand the
// metatable itself to any script that reads io.stdout.__index.
void lock_file_metatable(lua_State* state) {
    luaL_getmetatable(state, LUA_FILEHANDLE);
    if (lua_istable(state, -1)) {
        lua_newtable(state);
        lua_pushnil(state);
        while (lua_next(state, -3) != 0) {
            const char* key = lua_type(state, -2) == LUA_TSTRING ? lua_tostring(state, -2) : "";
            if (std::strncmp(key, "__", 2) != 0) {
                lua_pushvalue(state, -2);
                lua_insert(state, -2);
                lua_rawset(state, -4);
            } else {
                lua_pop(state, 1);
            }
        }
        lua_setfield(state, -2, "__index");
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
