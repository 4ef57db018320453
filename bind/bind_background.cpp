// The background_ functions, on the ground behind the playfield.
#include "bind/bind.h"
#include "bind/parameters.h"
#include "graphics/background.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bind {

namespace {

// Forwards script calls to the ground behind the playfield. Each function parses its numbers into
// plain floats, asks unavailable whether the game has started, and only then hands the floats
// unchanged to the background held in the level's SBindings. Parsing comes first, so the arguments
// are checked even in a call that is then ignored. None of the functions returns a value to Lua,
// and register_background binds them all to the same SBindings.
int background_set_speed(lua_State* state) {
    float along = 0, across = 0;
    script::parameters_parse(state, "ff", &along, &across);
    if (unavailable(state, "background_set_speed"))
        return 0;
    bindings(state).background->set_speed(along, across);
    return 0;
}

int background_set_rotation(lua_State* state) {
    float x = 0, y = 0, z = 0;
    script::parameters_parse(state, "fff", &x, &y, &z);
    if (unavailable(state, "background_set_rotation"))
        return 0;
    bindings(state).background->set_rotation(x, y, z);
    return 0;
}

int background_set_rotation_speed(lua_State* state) {
    float x = 0, y = 0, z = 0;
    script::parameters_parse(state, "fff", &x, &y, &z);
    if (unavailable(state, "background_set_rotation_speed"))
        return 0;
    bindings(state).background->set_rotation_speed(x, y, z);
    return 0;
}

int background_set_fog_colour(lua_State* state) {
    float red = 0, green = 0, blue = 0, alpha = 0;
    // The format has one letter per address, so letters and variables must stay matched in number,
    // order and type when a parameter is added.
    script::parameters_parse(state, "ffff", &red, &green, &blue, &alpha);
    if (unavailable(state, "background_set_fog_colour"))
        return 0;
    bindings(state).background->set_fog_colour(red, green, blue, alpha);
    return 0;
}

int background_set_fog_density(lua_State* state) {
    float density = 0, change = 0;
    script::parameters_parse(state, "ff", &density, &change);
    if (unavailable(state, "background_set_fog_density"))
        return 0;
    bindings(state).background->set_fog_density(density, change);
    return 0;
}

} // namespace

void register_background(lua_State* state, SBindings* bindings) {
    // The entry with the null name ends the loop in register_functions, so it must stay last.
    static const luaL_Reg functions[] = {
        {"background_set_speed", background_set_speed},
        {"background_set_rotation", background_set_rotation},
        {"background_set_rotation_speed", background_set_rotation_speed},
        {"background_set_fog_colour", background_set_fog_colour},
        {"background_set_fog_density", background_set_fog_density},
        {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
