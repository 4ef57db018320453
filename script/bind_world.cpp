// engine_get_frame, engine_god_mode, engine_weapon_lockdown, engine_restart,
// spritesheet_load, hero_x, hero_y, hero_sprite.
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

// The engine's controls, or null (reported) while the engine does not exist.
const SGameControls* engine_of(lua_State* state, const char* function) {
    // A state without a host and a host without controls both end as null, so unavailable reports
    // them alike.
    CScript* host = CScript::host_of(state);
    const SGameControls* controls = host ? host->get_controls() : nullptr;
    return unavailable(state, controls, function) ? nullptr : controls;
}

// The arguments are not parsed here, nor in the hero_ functions, so extra ones are ignored.
int engine_get_frame(lua_State* state) {
    const SGameControls* engine = engine_of(state, "engine_get_frame");
    if (!engine)
        return 0;
    lua_pushinteger(state, engine->frame());
    return 1;
}

int engine_god_mode(lua_State* state) {
    int frames = 0;
    script::parameters_parse(state, "i", &frames);
    if (const SGameControls* engine = engine_of(state, "engine_god_mode"))
        engine->set_god_mode(frames);
    return 0;
}

int engine_weapon_lockdown(lua_State* state) {
    int on = 0;
    script::parameters_parse(state, "i", &on);
    if (const SGameControls* engine = engine_of(state, "engine_weapon_lockdown"))
        engine->set_weapon_lockdown(on != 0);
    // Any nonzero number, 2 or -1 included, turns the lockdown on, unlike the animated flag of
    // enbullet_create_proto, which must be exactly 1.
    return 0;
}

// Added for authors: the level starts again at the end of this step.
int engine_restart(lua_State* state) {
    script::parameters_parse(state, "");
    if (const SGameControls* engine = engine_of(state, "engine_restart"))
        engine->restart();
    return 0;
}

int spritesheet_load(lua_State* state) {
    const char* name = nullptr;
    script::parameters_parse(state, "s", &name);
    // There is no availability check because the sheet manager is not among the objects that
    // load-time code has to do without; "init" and "hero" can load their sheets there.
    game::ssmanager->load(name);
    return 0;
}

int hero_x(lua_State* state) {
    if (unavailable(state, game::hero, "hero_x"))
        return 0;
    // The fraction is kept: 100.75 reaches the script as 100.75.
    lua_pushnumber(state, game::hero->x);
    return 1;
}

// The cut goes toward zero, not down: 100.75 gives 100 and -3.5 gives -3, where a floor would give
// -4.
int hero_y(lua_State* state) {
    if (unavailable(state, game::hero, "hero_y"))
        return 0;
    // Unlike hero_x, the fraction is dropped.
    lua_pushnumber(state, std::trunc(static_cast<double>(game::hero->y)));
    return 1;
}

int hero_sprite(lua_State* state) {
    if (unavailable(state, game::hero, "hero_sprite"))
        return 0;
    // The script receives the plain number from the hero's sprite field, not a reference that
    // would keep the sprite alive.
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
    // This also records each function's name, which function_name needs to name it in reports.
    register_functions(state, functions);
}

} // namespace bind
