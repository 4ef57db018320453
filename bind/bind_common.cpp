// Registration of the script API and what its functions share: the global
// constants, the messages of calls that come too early or name what was
// never loaded.
#include "bind/bind.h"

#include "base/geometry.h"
#include "base/layer.h"
#include "base/log.h"
#include "base/shown_text.h"
#include "gameplay/enemy_bullet_manager.h"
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
const std::size_t GLOBAL_NUMBER_COUNT = sizeof GLOBAL_NUMBERS / sizeof GLOBAL_NUMBERS[0];

void register_all(lua_State* state, SBindings* bindings) {
    for (std::size_t k = 0; k < GLOBAL_NUMBER_COUNT; ++k) {
        const SGlobalNumber& global = GLOBAL_NUMBERS[k];
        lua_pushstring(state, global.name);
        lua_pushnumber(state, global.value);
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    bindings->functions.clear();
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

SBindings& bindings(lua_State* state) {
    return *static_cast<const SBoundFunction*>(lua_touserdata(state, lua_upvalueindex(1)))->bound;
}

std::string place(lua_State* state) {
    CScript* host = CScript::host_of(state);
    std::string where = host ? host->caller_place(state) : "";
    return where.empty() ? where : where + " ";
}

bool unavailable(lua_State* state, const char* function) {
    if (bindings(state).started)
        return false;
    game::log_line(place(state) + function + ": the game has not started yet; call ignored");
    return true;
}

void require_sheet(lua_State* state, const char* name) {
    if (bindings(state).sheets->find_sheet(name))
        return;
    game::fatal(place(state) + "could not find " + shown_name(name) +
                "! Did you load it properly?");
}

void incorrect_proto(CCall& call, long long number) {
    CScript* host = CScript::host_of(call.state);
    if (host && host->is_debug()) {
        const std::size_t count = call.bound.bullets->proto_count();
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

void refuse_past_limit(CCall& call, std::size_t limit, const std::string& what) {
    if (CScript* host = CScript::host_of(call.state))
        host->warn(call.state, std::string(call.function.name) + ": " + std::to_string(limit) +
                                   " " + what + ", the most there may be; none made");
}

} // namespace bind
