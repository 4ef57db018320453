#include "script/script.h"

#include "resources/zzip_stream.h"
#include "script/bind.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

const size_t SCRIPT_LIMIT = 1048576;

struct SGlobalNumber {
    const char* name;
    int value;
};

// The LAYER_ values must equal the Layer enumeration in graphics/sprite.h.
const SGlobalNumber GLOBAL_NUMBERS[] = {
    {"GAME_FIELD_WIDTH", 384}, {"GAME_FIELD_HEIGHT", 448}, {"LAYER_BACKGROUND", 0},
    {"LAYER_ENEMY_BULLET", 1}, {"LAYER_ENEMY", 2},         {"LAYER_HERO_BULLET", 3},
    {"LAYER_HERO", 4},         {"LAYER_EMBLEM", 5},        {"CONTROL_BULLET", 0},
    {"CONTROL_SPRITE", 1},
};

// What the reader keeps between its calls within one load.
struct SReaderState {
    std::string path;
    bool done = false;
    std::vector<char> buffer;
};

} // namespace

namespace script {

const char* reader(lua_State*, void* data, size_t* size) {
    auto* load = static_cast<SReaderState*>(data);
    if (load->done) {
        *size = 0;
        return nullptr;
    }
    load->done = true;
    load->buffer.assign(SCRIPT_LIMIT, 0);
    int count = 0;
    // A missing file reads as an empty chunk, which runs as nothing.
    if (SDL_RWops* stream = SDL_RWFromZZIP(load->path.c_str(), "r")) {
        count = SDL_RWread(stream, load->buffer.data(), 1, static_cast<int>(SCRIPT_LIMIT));
        SDL_RWclose(stream);
    }
    load->buffer.resize(count > 0 ? static_cast<size_t>(count) : 0);
    load->buffer.shrink_to_fit();
    *size = load->buffer.size();
    return load->buffer.data();
}

int parameters_parse(lua_State* state, const char* format, ...) {
    int count = lua_gettop(state);
    if (count != static_cast<int>(std::strlen(format))) {
        lua_pushstring(state, "Wrong arguments number!");
        lua_error(state);
    }
    va_list outputs;
    va_start(outputs, format);
    for (int k = 1; format[k - 1]; ++k) {
        switch (format[k - 1]) {
        case 'i':
            *va_arg(outputs, int*) = static_cast<int>(luaL_checkinteger(state, k));
            break;
        case 'f':
            *va_arg(outputs, float*) = static_cast<float>(luaL_checknumber(state, k));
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

CScript::CScript() {
    state = luaL_newstate();
    luaL_openlibs(state);
    do_globals();
    do_binds();
    lua_newtable(state);
    lua_setglobal(state, "AI_table");
}

CScript::~CScript() {
    lua_close(state);
    threads.clear();
}

void CScript::do_globals() {
    for (const SGlobalNumber& global : GLOBAL_NUMBERS) {
        lua_pushnumber(state, global.value);
        lua_setglobal(state, global.name);
    }
}

void CScript::do_binds() {
    bind::register_threads(state);
    bind::register_world(state);
    bind::register_bullets(state);
    bind::register_sprites(state);
    bind::register_particles(state);
    bind::register_background(state);
    bind::register_sound(state);
}

int CScript::load_script(const std::string& name) {
    SReaderState load;
    load.path = "vexal/" + name + ".luc";
    lua_checkstack(state, 2);
    return lua_load(state, script::reader, &load, name.c_str());
}

int CScript::run_script(const std::string& name) {
    int status = load_script(name);
    if (status == 0)
        status = protected_call(state, 0, 0);
    if (status != 0)
        lua_pop(state, 1); // the error value; nothing is reported
    return status;
}

int CScript::run_function(const std::string& name) {
    lua_checkstack(state, 2);
    lua_getglobal(state, name.c_str());
    if (lua_type(state, -1) != LUA_TFUNCTION) {
        lua_pop(state, 1);
        return 0;
    }
    int status = protected_call(state, 0, 0);
    if (status != 0)
        lua_pop(state, 1);
    return status;
}

int CScript::init_level(int number) {
    int status = load_script("level" + std::to_string(number));
    level_start = true;
    return status;
}

int CScript::protected_call(lua_State* on, int arguments, int results) {
    protected_states.push_back(on);
    int status = lua_pcall(on, arguments, results, 0);
    protected_states.pop_back();
    return status;
}

bool CScript::in_protected_call(lua_State* on) const {
    for (lua_State* entry : protected_states)
        if (entry == on)
            return true;
    return false;
}

void CScript::set_integer(const char* name, int value) {
    lua_checkstack(state, 1);
    lua_pushinteger(state, value);
    lua_setglobal(state, name);
}
void CScript::set_integer(const std::string& name, int value) {
    set_integer(name.c_str(), value);
}

void CScript::set_number(const char* name, float value) {
    lua_checkstack(state, 1);
    lua_pushnumber(state, static_cast<lua_Number>(value));
    lua_setglobal(state, name);
}
void CScript::set_number(const std::string& name, float value) {
    set_number(name.c_str(), value);
}

void CScript::set_string(const char* name, const std::string& value) {
    lua_checkstack(state, 1);
    lua_pushlstring(state, value.data(), value.size());
    lua_setglobal(state, name);
}
void CScript::set_string(const std::string& name, const std::string& value) {
    set_string(name.c_str(), value);
}

// The getters check with the library's argument checks outside any protected
// call: a global of the wrong kind reaches the panic handler, which reports
// it and ends the process. The engine never calls them.
int CScript::get_integer(const char* name) {
    lua_checkstack(state, 1);
    lua_getglobal(state, name);
    int value = static_cast<int>(luaL_checkinteger(state, -1));
    lua_pop(state, 1);
    return value;
}
int CScript::get_integer(const std::string& name) {
    return get_integer(name.c_str());
}

float CScript::get_number(const char* name) {
    lua_checkstack(state, 1);
    lua_getglobal(state, name);
    float value = static_cast<float>(luaL_checknumber(state, -1));
    lua_pop(state, 1);
    return value;
}
float CScript::get_number(const std::string& name) {
    return get_number(name.c_str());
}

std::string CScript::get_string(const char* name) {
    lua_checkstack(state, 1);
    lua_getglobal(state, name);
    const char* text = luaL_checklstring(state, -1, nullptr);
    std::string value(text); // up to the first NUL byte
    lua_pop(state, 1);
    return value;
}
std::string CScript::get_string(const std::string& name) {
    return get_string(name.c_str());
}
