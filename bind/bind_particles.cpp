// The particle_ functions, on the particle manager.
#include "bind/bind.h"
#include "bind/parameters.h"
#include "graphics/particle_manager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bind {

namespace {

// The four values go to the particle manager in the order red, green, blue, alpha, with no
// clamping here.
int particle_set_colour(lua_State* state) {
    float red = 0, green = 0, blue = 0, alpha = 0;
    script::parameters_parse(state, "ffff", &red, &green, &blue, &alpha);
    // The arguments are parsed before availability is asked, and the manager is touched only after
    // both steps.
    if (unavailable(state, "particle_set_colour"))
        return 0;
    bindings(state).particles->set_colour(red, green, blue, alpha);
    return 0;
}

int particle_create_from(lua_State* state) {
    float x = 0, y = 0;
    int lifetime = 0;
    script::parameters_parse(state, "ffi", &x, &y, &lifetime);
    if (unavailable(state, "particle_create_from"))
        return 0;
    // The lifetime is passed on as unsigned, so scripts need to give zero or more.
    bindings(state).particles->create_from(x, y, static_cast<unsigned>(lifetime));
    return 0;
}

// Takes the same arguments in the same order as particle_create_from and differs in the manager
// method it calls.
int particle_create_to(lua_State* state) {
    float x = 0, y = 0;
    int lifetime = 0;
    script::parameters_parse(state, "ffi", &x, &y, &lifetime);
    if (unavailable(state, "particle_create_to"))
        return 0;
    bindings(state).particles->create_to(x, y, static_cast<unsigned>(lifetime));
    return 0;
}

// The angle comes last, after the lifetime, both in the script's call and in the manager's.
int particle_create_angle(lua_State* state) {
    float x = 0, y = 0, angle = 0;
    int lifetime = 0;
    script::parameters_parse(state, "ffif", &x, &y, &lifetime, &angle);
    if (unavailable(state, "particle_create_angle"))
        return 0;
    bindings(state).particles->create_angle(x, y, static_cast<unsigned>(lifetime), angle);
    return 0;
}

} // namespace

// Makes the functions above callable from scripts; new entries go before the closing null pair.
void register_particles(lua_State* state, SBindings* bindings) {
    static const luaL_Reg functions[] = {
        {"particle_set_colour", particle_set_colour},
        {"particle_create_from", particle_create_from},
        {"particle_create_to", particle_create_to},
        {"particle_create_angle", particle_create_angle},
        {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
