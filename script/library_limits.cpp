// The standard libraries as scripts get them (library_limits.h).
#include "script/library_limits.h"

#include "script/sandbox_files.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Opens the file a loader reads (path null: standard input) for `function`;
// null with errno set when it cannot. May raise the refusal of a name.
using OpenChunkFunction = std::FILE* (*)(lua_State* on, const char* function, const char* path);

std::FILE* open_plain(lua_State*, const char*, const char* path) {
    return path ? std::fopen(path, "rb") : stdin;
}

int read_and_load(lua_State* on, const char* function, const char* path, OpenChunkFunction open) {
    if (path)
        lua_pushfstring(on, "@%s", path);
    else
        lua_pushliteral(on, "=stdin");
    const char* chunk_name = lua_tostring(on, -1);
    SFileReader reader{open(on, function, path), false, {}};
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
// loads whatever file it finds. The first file that open opens, of the
// templates of package.path in turn, is the module.
int load_module_through(lua_State* on, OpenChunkFunction open) {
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
        if (std::FILE* probe = open(on, "require", file_name)) {
            if (probe != stdin)
                std::fclose(probe);
            if (read_and_load(on, "require", file_name, open) != 1)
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

int load_lua_module(lua_State* on) {
    return load_module_through(on, open_plain);
}

int safe_loadfile(lua_State* on) {
    const char* path = luaL_optstring(on, 1, nullptr);
    return read_and_load(on, "loadfile", path, open_plain);
}

int do_file_through(lua_State* on, OpenChunkFunction open) {
    const char* path = luaL_optstring(on, 1, nullptr);
    lua_settop(on, 1);
    if (read_and_load(on, "dofile", path, open) != 1)
        return lua_error(on);
    lua_call(on, 0, LUA_MULTRET);
    return lua_gettop(on) - 1; // past the name
}

int safe_dofile(lua_State* on) {
    return do_file_through(on, open_plain);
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

// The sandbox of a data set that is not trusted (library_limits.h). Its
// functions are closures over these upvalues: the data set's folder, its own
// folder, the io library's environment (which new file handles take, so the
// library closes them as its own) and, where a function hands on to the
// library's own, that function.
enum ESandboxUpvalue {
    UP_DATA_SET = 1,
    UP_OWN_FOLDER = 2,
    UP_IO_ENVIRONMENT = 3,
    UP_LIBRARY_FUNCTION = 4,
};

const char* const UNTRUSTED = "a data set that is not trusted";
const char* const TRUST_HINT = "(start vexal with --trust to allow it)";

script::SSandboxPlaces places_of(lua_State* on) {
    return {lua_tostring(on, lua_upvalueindex(UP_DATA_SET)),
            lua_tostring(on, lua_upvalueindex(UP_OWN_FOLDER))};
}

// Raises the refusal of answer for name in function; `where` says where
// the function reaches ("the data set's own folder").
int refuse_name(lua_State* on, const char* function, const char* name,
                script::ESandboxAnswer answer, const char* where) {
    switch (answer) {
    case script::SANDBOX_LINK:
        return luaL_error(on, "%s: '%s' passes through a symbolic link, and %s follows none %s",
                          function, name, UNTRUSTED, TRUST_HINT);
    case script::SANDBOX_NO_FOLDER:
        return luaL_error(on, "%s: the data set has no folder of its own to keep '%s' in", function,
                          name);
    default:
        return luaL_error(on, "%s: '%s' is not in %s; %s reaches no other file %s", function, name,
                          where, UNTRUSTED, TRUST_HINT);
    }
}

// nil, "name: reason" and the error number, as the io and os libraries
// answer a failure.
int push_failure(lua_State* on, const char* name, int error_number) {
    lua_pushnil(on);
    lua_pushfstring(on, "%s: %s", name, std::strerror(error_number));
    lua_pushinteger(on, error_number);
    return 3;
}

const char* const IN_BOTH = "the data set or its own folder";
const char* const IN_OWN_FOLDER = "the data set's own folder";

// Pushes the file that name opens in mode as the io library's own handle,
// or nil, the reason and the error number; raises the refusal.
int open_sandboxed(lua_State* on, const char* function, const char* name, const char* mode) {
    auto** slot = static_cast<std::FILE**>(lua_newuserdata(on, sizeof(std::FILE*)));
    *slot = nullptr;
    luaL_getmetatable(on, LUA_FILEHANDLE);
    lua_setmetatable(on, -2);
    lua_pushvalue(on, lua_upvalueindex(UP_IO_ENVIRONMENT));
    lua_setfenv(on, -2);
    const script::SSandboxResult result = script::sandbox_open(places_of(on), name, mode);
    if (result.answer == script::SANDBOX_DONE) {
        *slot = result.file;
        return 1;
    }
    lua_pop(on, 1);
    if (result.answer == script::SANDBOX_FAILED)
        return push_failure(on, name, result.error_number);
    return refuse_name(on, function, name, result.answer, IN_BOTH);
}

int sandboxed_open(lua_State* on) {
    const char* name = luaL_checkstring(on, 1);
    const char* mode = luaL_optstring(on, 2, "r");
    return open_sandboxed(on, "io.open", name, mode);
}

// The file a name given to io.lines, io.input or io.output opens, in the
// name's place; a failure is an error about the argument, as there.
void open_argument(lua_State* on, const char* function, const char* mode) {
    const char* name = luaL_checkstring(on, 1);
    if (open_sandboxed(on, function, name, mode) != 1)
        luaL_argerror(on, 1, lua_tostring(on, -2));
    lua_replace(on, 1);
}

// Calls the library's own function with the arguments there are.
int hand_on(lua_State* on) {
    lua_pushvalue(on, lua_upvalueindex(UP_LIBRARY_FUNCTION));
    lua_insert(on, 1);
    lua_call(on, lua_gettop(on) - 1, LUA_MULTRET);
    return lua_gettop(on);
}

int sandboxed_input(lua_State* on) {
    if (lua_isstring(on, 1))
        open_argument(on, "io.input", "r");
    return hand_on(on);
}

int sandboxed_output(lua_State* on) {
    if (lua_isstring(on, 1))
        open_argument(on, "io.output", "w");
    return hand_on(on);
}

// The next line of the file (upvalue 1), which is closed at its end, as
// io.lines(name) reads.
int next_line_until_end(lua_State* on) {
    lua_getfield(on, lua_upvalueindex(1), "read");
    lua_pushvalue(on, lua_upvalueindex(1));
    lua_pushliteral(on, "*l");
    lua_call(on, 2, 1);
    if (lua_isnil(on, -1)) {
        lua_getfield(on, lua_upvalueindex(1), "close");
        lua_pushvalue(on, lua_upvalueindex(1));
        lua_call(on, 1, 0);
    }
    return 1;
}

int sandboxed_lines(lua_State* on) {
    if (lua_isnoneornil(on, 1))
        return hand_on(on); // the lines of the default input
    open_argument(on, "io.lines", "r");
    lua_settop(on, 1);
    lua_pushcclosure(on, next_line_until_end, 1);
    return 1;
}

int sandboxed_remove(lua_State* on) {
    const char* name = luaL_checkstring(on, 1);
    const script::SSandboxResult result = script::sandbox_remove(places_of(on), name);
    if (result.answer == script::SANDBOX_DONE) {
        lua_pushboolean(on, 1);
        return 1;
    }
    if (result.answer == script::SANDBOX_FAILED)
        return push_failure(on, name, result.error_number);
    return refuse_name(on, "os.remove", name, result.answer, IN_OWN_FOLDER);
}

int sandboxed_rename(lua_State* on) {
    const char* from = luaL_checkstring(on, 1);
    const char* to = luaL_checkstring(on, 2);
    const script::SSandboxResult result = script::sandbox_rename(places_of(on), from, to);
    if (result.answer == script::SANDBOX_DONE) {
        lua_pushboolean(on, 1);
        return 1;
    }
    if (result.answer == script::SANDBOX_FAILED)
        return push_failure(on, from, result.error_number);
    return refuse_name(on, "os.rename", result.about_second ? to : from, result.answer,
                       IN_OWN_FOLDER);
}

int sandboxed_tmpname(lua_State* on) {
    char name[64];
    const script::SSandboxResult result =
        script::sandbox_temporary(places_of(on), name, sizeof name);
    if (result.answer == script::SANDBOX_DONE) {
        lua_pushstring(on, name);
        return 1;
    }
    if (result.answer == script::SANDBOX_FAILED)
        return luaL_error(on, "unable to generate a unique filename: %s",
                          std::strerror(result.error_number));
    return refuse_name(on, "os.tmpname", "a new file", result.answer, IN_OWN_FOLDER);
}

// The locale's variables say which language to speak; the rest of the
// environment may hold what is nobody else's business (tokens, keys, the
// places of the player's files).
int sandboxed_getenv(lua_State* on) {
    const char* name = luaL_checkstring(on, 1);
    for (const char* allowed : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        if (std::strcmp(name, allowed) == 0) {
            const char* value = std::getenv(name);
            if (value)
                lua_pushstring(on, value);
            else
                lua_pushnil(on);
            return 1;
        }
    return luaL_error(on,
                      "os.getenv: %s is not available to %s, which reads only LANG, LANGUAGE, "
                      "LC_ALL and LC_MESSAGES %s",
                      name, UNTRUSTED, TRUST_HINT);
}

// The locale is the whole process's: a script that changed it would change
// how the engine reads and writes numbers in the player's files.
int sandboxed_setlocale(lua_State* on) {
    if (!lua_isnoneornil(on, 1))
        return luaL_error(on, "os.setlocale: changing the locale is not available to %s %s",
                          UNTRUSTED, TRUST_HINT);
    return hand_on(on);
}

std::FILE* open_in_data_set(lua_State* on, const char* function, const char* path) {
    if (!path) {
        luaL_error(on,
                   "%s: standard input is not a file of the data set; %s reaches no other file %s",
                   function, UNTRUSTED, TRUST_HINT);
        return nullptr;
    }
    const script::SSandboxResult result = script::sandbox_open_data(places_of(on), path);
    if (result.answer == script::SANDBOX_DONE)
        return result.file;
    if (result.answer != script::SANDBOX_FAILED)
        refuse_name(on, function, path, result.answer, "the data set");
    errno = result.error_number;
    return nullptr;
}

int sandboxed_loadfile(lua_State* on) {
    const char* path = luaL_optstring(on, 1, nullptr);
    return read_and_load(on, "loadfile", path, open_in_data_set);
}

int sandboxed_dofile(lua_State* on) {
    return do_file_through(on, open_in_data_set);
}

int sandboxed_module_loader(lua_State* on) {
    return load_module_through(on, open_in_data_set);
}

enum EHandedOn { OWN_ONLY, HANDS_ON };

// Replaces table[name] (the table on top) by a closure of function over the
// sandbox's upvalues at places (the first of three slots) and, where it
// hands on, the library's own function (else nil: the library's own is
// kept nowhere a script could find it).
void set_sandboxed(lua_State* state, int places, const char* name, lua_CFunction function,
                   EHandedOn handed_on = OWN_ONLY) {
    for (int k = 0; k < 3; ++k)
        lua_pushvalue(state, places + k);
    if (handed_on == HANDS_ON)
        lua_getfield(state, -4, name);
    else
        lua_pushnil(state);
    lua_pushcclosure(state, function, 4);
    lua_setfield(state, -2, name);
}

void set_untrusted_refusal(lua_State* state, const char* table, const char* field,
                           const char* addition) {
    lua_pushfstring(state, "%s.%s is not available to %s%s %s", table, field, UNTRUSTED, addition,
                    TRUST_HINT);
    lua_pushcclosure(state, refused, 1);
    lua_setfield(state, -2, field);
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

void limit_to_data_set(lua_State* state, const SSandbox& sandbox) {
    lua_pushstring(state, sandbox.data_set.c_str());
    const int places = lua_gettop(state);
    lua_pushstring(state, sandbox.own_folder.c_str());
    lua_getglobal(state, "io");
    lua_getfield(state, -1, "open");
    lua_getfenv(state, -1);
    lua_replace(state, -2); // the io library's environment, above the io table
    lua_insert(state, -2);  // the io table on top
    set_sandboxed(state, places, "open", sandboxed_open);
    set_sandboxed(state, places, "lines", sandboxed_lines, HANDS_ON);
    set_sandboxed(state, places, "input", sandboxed_input, HANDS_ON);
    set_sandboxed(state, places, "output", sandboxed_output, HANDS_ON);
    set_untrusted_refusal(state, "io", "popen", "");
    lua_pop(state, 1);

    lua_getglobal(state, "os");
    set_sandboxed(state, places, "remove", sandboxed_remove);
    set_sandboxed(state, places, "rename", sandboxed_rename);
    set_sandboxed(state, places, "tmpname", sandboxed_tmpname);
    set_sandboxed(state, places, "getenv", sandboxed_getenv);
    set_sandboxed(state, places, "setlocale", sandboxed_setlocale, HANDS_ON);
    set_untrusted_refusal(state, "os", "execute", "");
    set_untrusted_refusal(state, "os", "exit", "; game_quit() ends the game");
    lua_pop(state, 1);

    // Lua modules come from the data set alone, as source text: the
    // templates name its files, and the loader never reads another.
    lua_getglobal(state, "package");
    lua_pushliteral(state, "?.lua;?.luc");
    lua_setfield(state, -2, "path");
    lua_getfield(state, -1, "loaders");
    for (int k = 0; k < 3; ++k)
        lua_pushvalue(state, places + k);
    lua_pushnil(state);
    lua_pushcclosure(state, sandboxed_module_loader, 4);
    lua_rawseti(state, -2, 2);
    lua_pop(state, 2);

    lua_pushvalue(state, LUA_GLOBALSINDEX);
    set_sandboxed(state, places, "dofile", sandboxed_dofile);
    set_sandboxed(state, places, "loadfile", sandboxed_loadfile);
    lua_pop(state, 1);

    // Reading another function's locals and upvalues reaches the values
    // the sandbox keeps in its own functions; a traceback only tells.
    lua_getglobal(state, "debug");
    for (const char* name : {"getinfo", "getlocal", "getupvalue", "gethook"})
        set_untrusted_refusal(state, "debug", name, "");
    lua_pop(state, 1);

    lua_settop(state, places - 1);
}

} // namespace script
