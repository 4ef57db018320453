// The enlaser_ functions: straight, moving and curving lasers drawn with a
// bullet prototype's picture, their steering, gone-queries and where they
// are.
#include "bind/bind.h"
#include "bind/parameters.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/laser_manager.h"
#include "graphics/sprite_manager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bind {

namespace {

// The lasers, or null (reported) before the game has started.
CLaserManager* lasers_of(lua_State* state, const char* function) {
    // The unavailable check comes first and short-circuits, so the lasers pointer is handed out
    // only when the check passes. The function name is passed along for the report.
    return unavailable(state, function) ? nullptr : bindings(state).lasers;
}

// The prototype a laser is drawn with; raises "incorrect proto" for one
// that does not exist, and ends the game for one whose sheet was never
// loaded, as bullets do.
const SEnBulletProto& laser_proto(lua_State* state, int proto) {
    // The script's number is turned into an unsigned one for the lookup. A negative number becomes
    // a very large one: -1 is looked up as 4294967295 where unsigned has 32 bits.
    const SEnBulletProto* prototype =
        bindings(state).bullets->get_proto(static_cast<unsigned>(proto));
    // luaL_error jumps out and does not return, so the lines below run only with a prototype that
    // exists.
    if (!prototype)
        luaL_error(state, "incorrect proto");
    // Checked before the caller creates anything, so a failed check leaves no laser behind.
    require_sheet(state, prototype->sheet.c_str());
    return *prototype;
}

// Script order is proto, x, y, angle, length, width, warning, frames. The new laser's number is
// the result, and the other enlaser_ functions take it as their first argument.
int enlaser_create(lua_State* state) {
    int proto = 0, warning = 0, frames = 0;
    float x = 0, y = 0, angle = 0, length = 0, width = 0;
    script::parameters_parse(state, "ifffffii", &proto, &x, &y, &angle, &length, &width, &warning,
                             &frames);
    CLaserManager* lasers = lasers_of(state, "enlaser_create");
    if (!lasers)
        return 0;
    // The lasers are tested before this call because laser_proto goes straight to the bullets
    // without a check of its own.
    const SEnBulletProto& prototype = laser_proto(state, proto);
    // Negative warning and frames become 0 before the change to unsigned. Without that, a warning
    // of -5 would turn into more than four thousand million frames.
    lua_pushinteger(state, lasers->create_straight(prototype, x, y, angle, length, width,
                                                   warning > 0 ? unsigned(warning) : 0u,
                                                   frames > 0 ? unsigned(frames) : 0u));
    return 1;
}

// Speed comes before angle in the script's arguments, and there is no warning or frame count.
int enlaser_create_moving(lua_State* state) {
    int proto = 0;
    float x = 0, y = 0, speed = 0, angle = 0, length = 0, width = 0;
    script::parameters_parse(state, "iffffff", &proto, &x, &y, &speed, &angle, &length, &width);
    CLaserManager* lasers = lasers_of(state, "enlaser_create_moving");
    if (!lasers)
        return 0;
    const SEnBulletProto& prototype = laser_proto(state, proto);
    lua_pushinteger(state, lasers->create_moving(prototype, x, y, speed, angle, length, width));
    return 1;
}

int enlaser_create_curving(lua_State* state) {
    int proto = 0, nodes = 0;
    float x = 0, y = 0, speed = 0, angle = 0, width = 0;
    script::parameters_parse(state, "iffffif", &proto, &x, &y, &speed, &angle, &nodes, &width);
    CLaserManager* lasers = lasers_of(state, "enlaser_create_curving");
    if (!lasers)
        return 0;
    const SEnBulletProto& prototype = laser_proto(state, proto);
    // A negative node count is passed as 0, for the same reason as the counts in enlaser_create.
    // Note that the script gives nodes before width.
    lua_pushinteger(state, lasers->create_curving(prototype, x, y, speed, angle,
                                                  nodes > 0 ? unsigned(nodes) : 0u, width));
    return 1;
}

int enlaser_destroy(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    // The number goes to the manager as it is, with no lookup through laser_of first.
    if (CLaserManager* lasers = lasers_of(state, "enlaser_destroy"))
        lasers->destroy_laser(static_cast<unsigned>(id));
    return 0;
}

// Answers a boolean, or nothing when the lasers are not available, which a script's plain "if"
// treats like false.
int enlaser_destroyed(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CLaserManager* lasers = lasers_of(state, "enlaser_destroyed");
    if (!lasers)
        return 0;
    lua_pushboolean(state, lasers->laser_destroyed(static_cast<unsigned>(id)));
    return 1;
}

// The laser to change, or null for one that does not exist.
CLaser* laser_of(lua_State* state, int id, const char* function) {
    // Null has two causes: the lasers are unavailable, which is reported, or the number names no
    // laser, which is silent here. The setters do nothing in both cases.
    CLaserManager* lasers = lasers_of(state, function);
    return lasers ? lasers->get_laser(static_cast<unsigned>(id)) : nullptr;
}

int enlaser_set_turn(lua_State* state) {
    int id = 0;
    float degrees = 0;
    script::parameters_parse(state, "if", &id, &degrees);
    if (CLaser* laser = laser_of(state, id, "enlaser_set_turn"))
        laser->turn = degrees;
    return 0;
}

int enlaser_set_accel(lua_State* state) {
    int id = 0;
    float acceleration = 0, limit = 0;
    script::parameters_parse(state, "iff", &id, &acceleration, &limit);
    if (CLaser* laser = laser_of(state, id, "enlaser_set_accel")) {
        // The sign is dropped, so -0.5 and 0.5 store the same acceleration. A script cannot ask
        // for slowing down by giving a negative value here.
        laser->acceleration = acceleration < 0 ? -acceleration : acceleration;
        // The limit is made positive in the same way: -4 is stored as 4.
        laser->speed_limit = limit < 0 ? -limit : limit;
    }
    return 0;
}

int enlaser_set_angle(lua_State* state) {
    int id = 0;
    float angle = 0;
    script::parameters_parse(state, "if", &id, &angle);
    if (CLaser* laser = laser_of(state, id, "enlaser_set_angle"))
        laser->angle = angle;
    return 0;
}

int enlaser_set_follow(lua_State* state) {
    int id = 0, sprite = 0;
    script::parameters_parse(state, "ii", &id, &sprite);
    // The laser keeps a handle from the sprite manager, not the script's number. The sprite's
    // number is not checked here; handle_of receives whatever the script gave.
    if (CLaser* laser = laser_of(state, id, "enlaser_set_follow"))
        laser->follow = bindings(state).sprites->handle_of(static_cast<unsigned>(sprite));
    return 0;
}

// The origin of a straight laser, the head of the others, and its angle;
// nothing for a number that names no laser.
int enlaser_get_position(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CLaser* laser = laser_of(state, id, "enlaser_get_position");
    if (!laser)
        return 0;
    // The push order is the order of the script's results: x, y, angle. The 3 returned must match
    // the number of pushes.
    lua_pushnumber(state, laser->x);
    lua_pushnumber(state, laser->y);
    lua_pushnumber(state, laser->angle);
    return 3;
}

} // namespace

// Ties each script name to its function; the null pair must stay last, as it marks the end of the
// list.
void register_lasers(lua_State* state, SBindings* bindings) {
    static const luaL_Reg functions[] = {
        {"enlaser_create", enlaser_create},
        {"enlaser_create_moving", enlaser_create_moving},
        {"enlaser_create_curving", enlaser_create_curving},
        {"enlaser_destroy", enlaser_destroy},
        {"enlaser_destroyed", enlaser_destroyed},
        {"enlaser_set_turn", enlaser_set_turn},
        {"enlaser_set_accel", enlaser_set_accel},
        {"enlaser_set_angle", enlaser_set_angle},
        {"enlaser_set_follow", enlaser_set_follow},
        {"enlaser_get_position", enlaser_get_position},
        {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
