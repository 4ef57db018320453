// The enbullet_ functions: prototypes, creation, steering and gone-queries
// of enemy bullets.
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "script/bind.h"
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bind {

namespace {

// Pushes a new bullet's identifier, or raises "incorrect proto" for a
// prototype that does not exist.
int push_bullet(lua_State* state, unsigned id, bool ok) {
    // luaL_error leaves by longjmp and does not come back here; the return only satisfies the int
    // signature. The adapters that end in push_bullet hold only plain values, so the jump skips no
    // destructor.
    if (!ok)
        return luaL_error(state, "incorrect proto");
    // The script keeps this number and passes it back to the other enbullet_ functions, which cast
    // it to unsigned again.
    lua_pushinteger(state, id);
    return 1;
}

// A bullet of a prototype whose sheet was never loaded ends the game; with
// --debug the message names the script's place first.
void require_proto_sheet(lua_State* state, int proto) {
    // An unknown prototype passes through quietly here, so that creation fails next and
    // push_bullet raises "incorrect proto", an error a script can catch, instead of ending the
    // game. The manager is used unchecked, so callers must have passed unavailable first.
    if (const SEnBulletProto* prototype = game::ebmanager->get_proto(static_cast<unsigned>(proto)))
        require_sheet(state, prototype->sheet.c_str());
}

// The sheet is not looked up here, so a prototype may be made before its sheet is loaded; the
// check comes when a bullet is created from it.
int enbullet_create_proto(lua_State* state) {
    const char* sheet = nullptr;
    int frame = 0, animated = 0;
    float scale = 0;
    script::parameters_parse(state, "siif", &sheet, &frame, &animated, &scale);
    if (unavailable(state, game::ebmanager, "enbullet_create_proto"))
        return 0;
    // Only exactly 1 counts as animated: 0, 2 and -1 all give 0.
    int id = game::ebmanager->create_proto(sheet, frame, animated == 1 ? 1 : 0, scale);
    lua_pushinteger(state, id);
    return 1;
}

int enbullet_create(lua_State* state) {
    int proto = 0;
    float x = 0, y = 0, speed = 0, angle = 0;
    script::parameters_parse(state, "iffff", &proto, &x, &y, &speed, &angle);
    if (unavailable(state, game::ebmanager, "enbullet_create"))
        return 0;
    // This must follow the manager check, since it uses the manager, and precede the creation, so
    // that a missing sheet ends the game before any bullet is made from it.
    require_proto_sheet(state, proto);
    bool ok = false;
    unsigned id =
        game::ebmanager->create_bullet(static_cast<unsigned>(proto), x, y, speed, angle, &ok);
    return push_bullet(state, id, ok);
}

// The format letters must match the pointers in number, order and type: "iffffff" is one int, the
// prototype, then six floats, x, y, speed, tx, ty and offset.
int enbullet_create_target(lua_State* state) {
    int proto = 0;
    float x = 0, y = 0, speed = 0, tx = 0, ty = 0, offset = 0;
    script::parameters_parse(state, "iffffff", &proto, &x, &y, &speed, &tx, &ty, &offset);
    if (unavailable(state, game::ebmanager, "enbullet_create_target"))
        return 0;
    require_proto_sheet(state, proto);
    bool ok = false;
    unsigned id = game::ebmanager->create_bullet_aimed(static_cast<unsigned>(proto), x, y, speed,
                                                       tx, ty, offset, &ok);
    return push_bullet(state, id, ok);
}

int enbullet_create_hero(lua_State* state) {
    int proto = 0;
    float x = 0, y = 0, speed = 0, offset = 0;
    script::parameters_parse(state, "iffff", &proto, &x, &y, &speed, &offset);
    // The second check runs only when the manager exists, so a call made too early is reported
    // once even when both objects are missing.
    if (unavailable(state, game::ebmanager, "enbullet_create_hero") ||
        unavailable(state, game::hero, "enbullet_create_hero"))
        return 0;
    require_proto_sheet(state, proto);
    bool ok = false;
    unsigned id = game::ebmanager->create_bullet_aimed_hero(static_cast<unsigned>(proto), x, y,
                                                            speed, offset, &ok);
    return push_bullet(state, id, ok);
}

int enbullet_destroy(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    if (unavailable(state, game::ebmanager, "enbullet_destroy"))
        return 0;
    game::ebmanager->destroy_bullet(static_cast<unsigned>(id));
    return 0;
}

int enbullet_destroyed(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    if (unavailable(state, game::ebmanager, "enbullet_destroyed"))
        return 0;
    // Before the manager exists the function has already returned no value, which a script's
    // condition reads as nil, so such a call looks like "not destroyed".
    lua_pushboolean(state, game::ebmanager->bullet_destroyed(static_cast<unsigned>(id)));
    return 1;
}

// Looks the bullet up; null when it does not exist or the manager does not
// exist yet (reported).
CEnemyBullet* bullet_of(lua_State* state, int id, const char* function) {
    // Each adapter passes its own name, so the report shows the function the script called. The
    // returned pointer is used at once and not kept between calls; scripts hold only the
    // identifier.
    if (unavailable(state, game::ebmanager, function))
        return nullptr;
    return game::ebmanager->get_bullet(static_cast<unsigned>(id));
}

// An identifier without a bullet is ignored without an error, so a pattern may go on steering
// bullets that are already gone. Here speed comes last, whereas enbullet_create_target takes it
// before the target.
int enbullet_lock_on(lua_State* state) {
    int id = 0;
    float tx = 0, ty = 0, offset = 0, speed = 0;
    script::parameters_parse(state, "iffff", &id, &tx, &ty, &offset, &speed);
    if (CEnemyBullet* bullet = bullet_of(state, id, "enbullet_lock_on"))
        bullet->lock_on(tx, ty, offset, speed);
    return 0;
}

int enbullet_lock_on_hero(lua_State* state) {
    int id = 0;
    float offset = 0, speed = 0;
    script::parameters_parse(state, "iff", &id, &offset, &speed);
    // The hero is checked before the lookup, and bullet_of then checks the manager, so one call
    // gives at most one report.
    if (unavailable(state, game::hero, "enbullet_lock_on_hero"))
        return 0;
    if (CEnemyBullet* bullet = bullet_of(state, id, "enbullet_lock_on_hero"))
        bullet->lock_on_hero(offset, speed);
    return 0;
}

int enbullet_stray(lua_State* state) {
    int id = 0;
    float delta = 0;
    script::parameters_parse(state, "if", &id, &delta);
    if (CEnemyBullet* bullet = bullet_of(state, id, "enbullet_stray"))
        bullet->stray(delta);
    return 0;
}

// Added for authors, so that patterns can react to where their
// bullets are: no values for an identifier that names no bullet (and never
// those of a sprite that happens to hold the number).
int enbullet_get_position(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CEnemyBullet* bullet = bullet_of(state, id, "enbullet_get_position");
    // The position belongs to the sprite, so this takes two lookups: identifier to bullet, then
    // bullet to sprite. If either finds nothing, the script gets no values, and "local x, y =
    // enbullet_get_position(id)" leaves both nil.
    CSprite* shown = bullet ? game::smanager->get_sprite(bullet->sprite) : nullptr;
    if (!shown)
        return 0;
    lua_pushnumber(state, shown->get_xpos());
    lua_pushnumber(state, shown->get_ypos());
    return 2;
}

int enbullet_get_vector(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CEnemyBullet* bullet = bullet_of(state, id, "enbullet_get_vector");
    CSprite* shown = bullet ? game::smanager->get_sprite(bullet->sprite) : nullptr;
    if (!shown)
        return 0;
    // These are the sprite's speeds along x and y, not a speed and an angle: for 3 and 4 the total
    // speed is 5.
    lua_pushnumber(state, shown->get_x_speed());
    lua_pushnumber(state, shown->get_y_speed());
    return 2;
}

int enbullet_stop(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    if (CEnemyBullet* bullet = bullet_of(state, id, "enbullet_stop"))
        bullet->stop();
    return 0;
}

} // namespace

// The closing null entry is required, as register_functions walks the list until it meets a null
// name.
void register_bullets(lua_State* state) {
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
        {nullptr, nullptr},
    };
    register_functions(state, functions);
}

} // namespace bind
