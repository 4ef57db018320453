// engine_get_frame, engine_god_mode, engine_weapon_lockdown, engine_restart,
// spritesheet_load, hero_x, hero_y, hero_sprite.
#include "bind/bind.h"
#include "bind/parameters.h"
#include "gameplay/hero.h"
#include "gameplay/play_state.h"
#include "graphics/sprite_sheet_manager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>

namespace bind {

namespace {

// The state of play, or null (reported) before the game has started.
SPlayState* play_of(lua_State* state, const char* function) {
    // The check runs first, so the play pointer is read only when unavailable has returned false.
    return unavailable(state, function) ? nullptr : bindings(state).play;
}

// The engine raises the count before it runs the world step, so a script sees the current step
// included. Before the game starts nothing is pushed, and an assignment in the script receives
// nil.
int engine_get_frame(lua_State* state) {
    SPlayState* play = play_of(state, "engine_get_frame");
    if (!play)
        return 0;
    lua_pushinteger(state, play->frame);
    return 1;
}

// The engine takes one off at the end of each step: 3 set during a step is 2 once that step ends.
// A negative count never runs out.
int engine_god_mode(lua_State* state) {
    int frames = 0;
    script::parameters_parse(state, "i", &frames);
    if (SPlayState* play = play_of(state, "engine_god_mode"))
        play->god_mode = frames;
    return 0;
}

int engine_weapon_lockdown(lua_State* state) {
    int on = 0;
    script::parameters_parse(state, "i", &on);
    // Any nonzero integer locks. While locked, the world step skips the begin, hold and end fire
    // callbacks alike.
    if (SPlayState* play = play_of(state, "engine_weapon_lockdown"))
        play->weapon_lockdown = on != 0;
    return 0;
}

// Added for authors: the level starts again at the end of this step.
int engine_restart(lua_State* state) {
    script::parameters_parse(state, "");
    // Only a flag is set, because restarting replaces the level whose script is still running this
    // call.
    if (SPlayState* play = play_of(state, "engine_restart"))
        play->restart_requested = true;
    return 0;
}

int spritesheet_load(lua_State* state) {
    const char* name = nullptr;
    script::parameters_parse(state, "s", &name);
    // There is no availability check here, as the start-up scripts run before the game starts.
    bindings(state).sheets->load(name);
    return 0;
}

int hero_x(lua_State* state) {
    if (unavailable(state, "hero_x"))
        return 0;
    lua_pushnumber(state, bindings(state).hero->x);
    return 1;
}

// A height of 99.75 reads as 99, and -2.5 as -2.
int hero_y(lua_State* state) {
    if (unavailable(state, "hero_y"))
        return 0;
    // Unlike hero_x, the fraction is dropped.
    lua_pushnumber(state, std::trunc(static_cast<double>(bindings(state).hero->y)));
    return 1;
}

int hero_sprite(lua_State* state) {
    if (unavailable(state, "hero_sprite"))
        return 0;
    lua_pushinteger(state, bindings(state).hero->sprite.id);
    return 1;
}

} // namespace

void register_world(lua_State* state, SBindings* bindings) {
    // The null pair ends the list, so new entries go above it.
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
    register_functions(state, bindings, functions);
}

} // namespace bind
