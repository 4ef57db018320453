// The enbullet_ functions: prototypes and their properties, creation,
// steering, motion, gone-queries and clearing of enemy bullets.
#include "bind/bind.h"
#include "bind/parameters.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"
#include "graphics/sprite.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bind {

namespace {

// The bullets, or null (reported) before the game has started.
CEnemyBulletManager* bullets_of(lua_State* state, const char* function) {
    // When unavailable answers yes it has already logged the call under the given name, so a
    // caller that gets null just returns without a message of its own.
    return unavailable(state, function) ? nullptr : bindings(state).bullets;
}

// Pushes a new bullet's identifier, or raises "incorrect proto" for a
// prototype that does not exist.
int push_bullet(lua_State* state, unsigned id, bool ok) {
    // The flag decides, not the identifier. luaL_error jumps out and never returns, so the push
    // below runs only for a bullet that was made; the callers hold only plain values, so the jump
    // skips no destructor.
    if (!ok)
        return luaL_error(state, "incorrect proto");
    lua_pushinteger(state, id);
    return 1;
}

// A bullet of a prototype whose sheet was never loaded ends the game; with
// --debug the message names the script's place first.
void require_proto_sheet(lua_State* state, int proto) {
    // A number that names no prototype has no sheet to look up and passes through here without a
    // message; it is left to push_bullet, which raises the Lua error after the creation call.
    const SEnBulletProto* prototype =
        bindings(state).bullets->get_proto(static_cast<unsigned>(proto));
    if (prototype)
        require_sheet(state, prototype->sheet.c_str());
}

// The sheet name is not looked up here. That happens in require_proto_sheet when a bullet is
// created, so this adapter accepts a prototype whose sheet is loaded later.
int enbullet_create_proto(lua_State* state) {
    const char* sheet = nullptr;
    int frame = 0, animated = 0;
    float scale = 0;
    script::parameters_parse(state, "siif", &sheet, &frame, &animated, &scale);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_create_proto");
    if (!bullets)
        return 0;
    // Only exactly 1 counts as animated: 2 or -1 is stored as 0, unlike the blend and facing flags
    // below, where anything but zero means yes.
    int id = bullets->create_proto(sheet, frame, animated == 1 ? 1 : 0, scale);
    lua_pushinteger(state, id);
    return 1;
}

int enbullet_create(lua_State* state) {
    int proto = 0;
    float x = 0, y = 0, speed = 0, angle = 0;
    script::parameters_parse(state, "iffff", &proto, &x, &y, &speed, &angle);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_create");
    if (!bullets)
        return 0;
    // The sheet is checked before the bullet is made, so a missing one is reported with the
    // script's place instead of turning up later.
    require_proto_sheet(state, proto);
    // Starts false, so push_bullet raises its error unless the manager reports success.
    bool ok = false;
    unsigned id = bullets->create_bullet(static_cast<unsigned>(proto), x, y, speed, angle, &ok);
    return push_bullet(state, id, ok);
}

int enbullet_create_target(lua_State* state) {
    int proto = 0;
    float x = 0, y = 0, speed = 0, tx = 0, ty = 0, offset = 0;
    script::parameters_parse(state, "iffffff", &proto, &x, &y, &speed, &tx, &ty, &offset);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_create_target");
    if (!bullets)
        return 0;
    require_proto_sheet(state, proto);
    bool ok = false;
    unsigned id = bullets->create_bullet_aimed(static_cast<unsigned>(proto), x, y, speed, tx, ty,
                                               offset, &ok);
    return push_bullet(state, id, ok);
}

// Aims at the hero through bindings.hero, which is set only when the game starts. The null test on
// bullets_of must therefore stay ahead of the dereference in the creation call.
int enbullet_create_hero(lua_State* state) {
    int proto = 0;
    float x = 0, y = 0, speed = 0, offset = 0;
    script::parameters_parse(state, "iffff", &proto, &x, &y, &speed, &offset);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_create_hero");
    if (!bullets)
        return 0;
    require_proto_sheet(state, proto);
    bool ok = false;
    unsigned id = bullets->create_bullet_aimed_hero(static_cast<unsigned>(proto), x, y, speed,
                                                    offset, *bindings(state).hero, &ok);
    return push_bullet(state, id, ok);
}

int enbullet_destroy(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    if (CEnemyBulletManager* bullets = bullets_of(state, "enbullet_destroy"))
        bullets->destroy_bullet(static_cast<unsigned>(id));
    return 0;
}

// Before the game has started this returns no value at all, which a Lua condition reads as false,
// the same as a bullet that is still there.
int enbullet_destroyed(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_destroyed");
    if (!bullets)
        return 0;
    lua_pushboolean(state, bullets->bullet_destroyed(static_cast<unsigned>(id)));
    return 1;
}

// Here the offset comes before the speed, while enbullet_create_target takes the speed before the
// target and the offset last. Swapping them would still parse, since both are floats.
int enbullet_lock_on(lua_State* state) {
    int id = 0;
    float tx = 0, ty = 0, offset = 0, speed = 0;
    script::parameters_parse(state, "iffff", &id, &tx, &ty, &offset, &speed);
    if (CEnemyBulletManager* bullets = bullets_of(state, "enbullet_lock_on"))
        bullets->lock_on(static_cast<unsigned>(id), tx, ty, offset, speed);
    return 0;
}

int enbullet_lock_on_hero(lua_State* state) {
    int id = 0;
    float offset = 0, speed = 0;
    script::parameters_parse(state, "iff", &id, &offset, &speed);
    // The hero is dereferenced only inside this branch, because a call made before the start has
    // no hero to lock on to.
    if (CEnemyBulletManager* bullets = bullets_of(state, "enbullet_lock_on_hero"))
        bullets->lock_on_hero(static_cast<unsigned>(id), *bindings(state).hero, offset, speed);
    return 0;
}

int enbullet_stray(lua_State* state) {
    int id = 0;
    float delta = 0;
    script::parameters_parse(state, "if", &id, &delta);
    if (CEnemyBulletManager* bullets = bullets_of(state, "enbullet_stray"))
        bullets->stray(static_cast<unsigned>(id), delta);
    return 0;
}

// Added for authors, so that patterns can react to where their
// bullets are: no values for an identifier that names no bullet (and never
// those of a sprite that happens to hold the number).
int enbullet_get_position(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_get_position");
    // Null covers two cases, a call before the start and an identifier without a bullet. Both give
    // the script no values, so its variables become nil.
    CSprite* shown = bullets ? bullets->sprite_of(static_cast<unsigned>(id)) : nullptr;
    if (!shown)
        return 0;
    // Lua receives results in the order they are pushed, so x must go before y; the count returned
    // must equal the number of pushes.
    lua_pushnumber(state, shown->get_xpos());
    lua_pushnumber(state, shown->get_ypos());
    return 2;
}

// Gives the velocity as its x and y components, not as a speed and an angle. Like
// enbullet_get_position, it returns nothing for an identifier that names no bullet.
int enbullet_get_vector(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_get_vector");
    CSprite* shown = bullets ? bullets->sprite_of(static_cast<unsigned>(id)) : nullptr;
    if (!shown)
        return 0;
    lua_pushnumber(state, shown->get_x_speed());
    lua_pushnumber(state, shown->get_y_speed());
    return 2;
}

// A prototype to change, or null before the game has started; a number
// that names none raises "incorrect proto", as creating a bullet does.
SEnBulletProto* proto_of(lua_State* state, int proto, const char* function) {
    CEnemyBulletManager* bullets = bullets_of(state, function);
    if (!bullets)
        return nullptr;
    SEnBulletProto* prototype = bullets->edit_proto(static_cast<unsigned>(proto));
    // luaL_error does not return, so a null result from this function tells the caller only that
    // the game has not started, and the setters can skip their work silently.
    if (!prototype)
        luaL_error(state, "incorrect proto");
    return prototype;
}

int enbullet_proto_set_blend(lua_State* state) {
    int proto = 0, additive = 0;
    script::parameters_parse(state, "ii", &proto, &additive);
    if (SEnBulletProto* prototype = proto_of(state, proto, "enbullet_proto_set_blend"))
        prototype->blend = additive != 0 ? BLEND_ADDITIVE : BLEND_NORMAL;
    return 0;
}

// A prototype's two radii are set together, and each is normalised on its own.
int enbullet_proto_set_radius(lua_State* state) {
    int proto = 0;
    float hit = 0, graze = 0;
    script::parameters_parse(state, "iff", &proto, &hit, &graze);
    if (SEnBulletProto* prototype = proto_of(state, proto, "enbullet_proto_set_radius")) {
        // Every negative value is stored as the single marker -1, while 0 stays a real radius of
        // zero. For example, (proto, -5, 12) stores -1 and 12.
        prototype->hit_radius = hit < 0 ? -1 : hit;
        prototype->graze_radius = graze < 0 ? -1 : graze;
    }
    return 0;
}

int enbullet_proto_set_facing(lua_State* state) {
    int proto = 0, facing = 0;
    float spin = 0;
    script::parameters_parse(state, "iif", &proto, &facing, &spin);
    if (SEnBulletProto* prototype = proto_of(state, proto, "enbullet_proto_set_facing")) {
        prototype->facing = facing != 0;
        // Facing and spin exclude each other, and facing wins: (proto, 1, 5) stores true and 0,
        // while (proto, 0, 5) stores false and 5.
        prototype->spin = facing != 0 ? 0 : spin;
    }
    return 0;
}

// The bullet's sprite to steer, or null.
CSprite* steered(lua_State* state, int id, const char* function) {
    // Looks the sprite up through the bullet manager rather than the sprite manager, so a script
    // cannot steer some other sprite by passing its number.
    CEnemyBulletManager* bullets = bullets_of(state, function);
    return bullets ? bullets->sprite_of(static_cast<unsigned>(id)) : nullptr;
}

// An identifier that names no bullet is ignored without an error here and in the turn and delay
// setters. Scripts can go on steering a bullet that has already gone, whereas an unknown prototype
// raises.
int enbullet_set_accel(lua_State* state) {
    int id = 0;
    float acceleration = 0, limit = 0;
    script::parameters_parse(state, "iff", &id, &acceleration, &limit);
    if (CSprite* shown = steered(state, id, "enbullet_set_accel"))
        shown->set_acceleration(acceleration, limit);
    return 0;
}

int enbullet_set_turn(lua_State* state) {
    int id = 0;
    float degrees = 0;
    script::parameters_parse(state, "if", &id, &degrees);
    if (CSprite* shown = steered(state, id, "enbullet_set_turn"))
        shown->set_turn(degrees);
    return 0;
}

int enbullet_set_delay(lua_State* state) {
    int id = 0, frames = 0;
    script::parameters_parse(state, "ii", &id, &frames);
    // Negative frames become 0 before the cast; otherwise -1 would turn into 4294967295 frames
    // with a 32-bit unsigned.
    if (CSprite* shown = steered(state, id, "enbullet_set_delay"))
        shown->set_delay(frames > 0 ? static_cast<unsigned>(frames) : 0u);
    return 0;
}

// Bullets and lasers within radius of the point, all for a negative
// radius; returns how many went.
int enbullet_clear(lua_State* state) {
    float x = 0, y = 0, radius = 0;
    script::parameters_parse(state, "fff", &x, &y, &radius);
    CEnemyBulletManager* bullets = bullets_of(state, "enbullet_clear");
    if (!bullets)
        return 0;
    // Both managers are always asked, and their counts are added: 12 bullets and 3 lasers give 15.
    // C++ does not fix which operand runs first, so neither clear may rely on the other having
    // run.
    const int cleared = bullets->clear(x, y, radius) + bindings(state).lasers->clear(x, y, radius);
    lua_pushinteger(state, cleared);
    return 1;
}

int enbullet_stop(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    if (CEnemyBulletManager* bullets = bullets_of(state, "enbullet_stop"))
        bullets->stop(static_cast<unsigned>(id));
    return 0;
}

} // namespace

void register_bullets(lua_State* state, SBindings* bindings) {
    // A new function needs its entry here, before the null one, to become a Lua global. The name
    // must match the literal the function passes to bullets_of, or its reports would name
    // something scripts cannot call.
    static const luaL_Reg functions[] = {
        {"enbullet_create_proto", enbullet_create_proto},
        {"enbullet_create", enbullet_create},
        {"enbullet_create_target", enbullet_create_target},
        {"enbullet_create_hero", enbullet_create_hero},
        {"enbullet_destroy", enbullet_destroy},
        {"enbullet_destroyed", enbullet_destroyed},
        {"enbullet_lock_on", enbullet_lock_on},
        {"enbullet_lock_on_hero", enbullet_lock_on_hero},
        {"enbullet_stray", enbullet_stray},
        {"enbullet_stop", enbullet_stop},
        {"enbullet_get_position", enbullet_get_position},
        {"enbullet_get_vector", enbullet_get_vector},
        {"enbullet_proto_set_blend", enbullet_proto_set_blend},
        {"enbullet_proto_set_radius", enbullet_proto_set_radius},
        {"enbullet_proto_set_facing", enbullet_proto_set_facing},
        {"enbullet_set_accel", enbullet_set_accel},
        {"enbullet_set_turn", enbullet_set_turn},
        {"enbullet_set_delay", enbullet_set_delay},
        {"enbullet_clear", enbullet_clear},
        {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
