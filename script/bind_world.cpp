// engine_get_frame, engine_god_mode, engine_weapon_lockdown, engine_restart,
// spritesheet_load, hero_x, hero_y, hero_sprite.
#include "core/engine.h"
#include "core/world.h"
#include "gameplay/hero.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/bind.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>

namespace bind {

namespace {

int engine_get_frame(lua_State* state) {
    if (unavailable(game::engine, "engine_get_frame"))
        return 0;
    lua_pushinteger(state, game::engine->get_frame());
    return 1;
}

int engine_god_mode(lua_State* state) {
    int frames = 0;
    script::parameters_parse(state, "i", &frames);
    if (unavailable(game::engine, "engine_god_mode"))
        return 0;
    game::engine->god_mode = frames;
    return 0;
}

int engine_weapon_lockdown(lua_State* state) {
    int on = 0;
    script::parameters_parse(state, "i", &on);
    if (unavailable(game::engine, "engine_weapon_lockdown"))
        return 0;
    game::engine->weapon_lockdown = on != 0;
    return 0;
}

// Beyond the specified set: the level starts again at the end of this step.
int engine_restart(lua_State* state) {
    script::parameters_parse(state, "");
    if (unavailable(game::engine, "engine_restart"))
        return 0;
    game::engine->request_restart();
    return 0;
}

int spritesheet_load(lua_State* state) {
    const char* name = nullptr;
    script::parameters_parse(state, "s", &name);
    game::ssmanager->load(name);
    return 0;
}

int hero_x(lua_State* state) {
    if (unavailable(game::hero, "hero_x"))
        return 0;
    lua_pushnumber(state, game::hero->x);
    return 1;
}

int hero_y(lua_State* state) {
    if (unavailable(game::hero, "hero_y"))
        return 0;
    // Unlike hero_x, the fraction is dropped.
    lua_pushnumber(state, std::trunc(static_cast<double>(game::hero->y)));
    return 1;
}

int hero_sprite(lua_State* state) {
    if (unavailable(game::hero, "hero_sprite"))
        return 0;
    lua_pushinteger(state, game::hero->sprite.id);
    return 1;
}

} // namespace

void register_world(lua_State* state) {
    static const luaL_Reg functions[] = {
        {"engine_get_frame", engine_get_frame},
        {"engine_god_mode", engine_god_mode},
        {"engine_weapon_lockdown", engine_weapon_lockdown},
        {"engine_restart", engine_restart},
        {"spritesheet_load", spritesheet_load},
        {"hero_x", hero_x},
        {"hero_y", hero_y},
        {"hero_sprite", hero_sprite},
        {nullptr, nullptr},
    };
    register_functions(state, functions);
}

} // namespace bind
