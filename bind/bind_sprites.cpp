// The sprite_ functions. All but sprite_create take the sprite's identifier
// first; an identifier that names no live sprite makes them do nothing.
#include "bind/bind.h"
#include "bind/parameters.h"
#include "graphics/sprite_manager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bind {

namespace {

// Looks the sprite up afresh on each call, so no pointer outlives the call that needed it. The
// manager is used without an availability check, so bindings(state).sprites must be set before a
// script calls in.
CSprite* sprite_of(lua_State* state, int id) {
    return bindings(state).sprites->get_sprite(static_cast<unsigned>(id));
}

int sprite_create(lua_State* state) {
    const char* sheet = nullptr;
    int layer = 0;
    script::parameters_parse(state, "si", &sheet, &layer);
    // The sheet is required before the sprite is created, so a sheet that fails the check leaves
    // no sprite behind.
    require_sheet(state, sheet);
    // Layers are not range-checked: one outside 0..5 is never drawn.
    unsigned id = bindings(state).sprites->create_sprite(sheet, static_cast<Layer>(layer));
    // This number is the script's only hold on the sprite; the other functions here turn it back
    // into a pointer or pass it to the manager.
    lua_pushinteger(state, id);
    return 1;
}

int sprite_destroy(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    // The manager gets the number directly, without sprite_of.
    bindings(state).sprites->destroy_sprite(static_cast<unsigned>(id));
    return 0;
}

int sprite_destroyed(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    // Asks the manager by number, since a destroyed sprite has no pointer to ask. The answer is
    // always a boolean, unlike that of the getters.
    lua_pushboolean(state, bindings(state).sprites->sprite_destroyed(static_cast<unsigned>(id)));
    return 1;
}

// The getters answer nothing (nil to the script) for a sprite that does not
// exist.
int sprite_get_position(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CSprite* sprite = sprite_of(state, id);
    if (!sprite)
        return 0;
    // Results reach the script in push order, x and then y. The angle that sprite_set_position
    // takes is not among them.
    lua_pushnumber(state, sprite->get_xpos());
    lua_pushnumber(state, sprite->get_ypos());
    return 2;
}

int sprite_get_vector(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CSprite* sprite = sprite_of(state, id);
    if (!sprite)
        return 0;
    // Gives the speed along each axis; sprite_get_angle gives the motion as a direction and a
    // speed.
    lua_pushnumber(state, sprite->get_x_speed());
    lua_pushnumber(state, sprite->get_y_speed());
    return 2;
}

int sprite_get_angle(lua_State* state) {
    int id = 0;
    script::parameters_parse(state, "i", &id);
    CSprite* sprite = sprite_of(state, id);
    if (!sprite)
        return 0;
    // Direction is the first result and speed the second, while sprite_set_angle takes speed
    // first. A script that passes the results on must swap them.
    lua_pushnumber(state, sprite->get_direction());
    lua_pushnumber(state, sprite->get_speed());
    return 2;
}

// Position and angle are set together, so a script that only wants to move a sprite must still
// supply its angle.
int sprite_set_position(lua_State* state) {
    int id = 0;
    float x = 0, y = 0, angle = 0;
    script::parameters_parse(state, "ifff", &id, &x, &y, &angle);
    // The pointer is declared in the condition, so it exists only where it is known not to be
    // null. The other setters follow the same pattern.
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_position(x, y, angle);
    return 0;
}

// Takes the speed along each axis and a spin, all three in one call.
int sprite_set_speed(lua_State* state) {
    int id = 0;
    float x_speed = 0, y_speed = 0, spin = 0;
    script::parameters_parse(state, "ifff", &id, &x_speed, &y_speed, &spin);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_speed(x_speed, y_speed, spin);
    return 0;
}

// Speed comes first and direction second, in the script's call and in the sprite's method alike.
int sprite_set_angle(lua_State* state) {
    int id = 0;
    float speed = 0, direction = 0;
    script::parameters_parse(state, "iff", &id, &speed, &direction);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_angle(speed, direction);
    return 0;
}

// The three parts are passed on as given, without clamping. Alpha is not among them and has its
// own setter.
int sprite_set_tint(lua_State* state) {
    int id = 0;
    float red = 0, green = 0, blue = 0;
    script::parameters_parse(state, "ifff", &id, &red, &green, &blue);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_tint(red, green, blue);
    return 0;
}

int sprite_set_alpha(lua_State* state) {
    int id = 0;
    float alpha = 0;
    script::parameters_parse(state, "if", &id, &alpha);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_alpha(alpha);
    return 0;
}

int sprite_set_alpha_speed(lua_State* state) {
    int id = 0;
    float speed = 0;
    script::parameters_parse(state, "if", &id, &speed);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_alpha_speed(speed);
    return 0;
}

// The minimum comes first. The two are neither compared nor swapped here, so the script must give
// them in order.
int sprite_set_alpha_limit(lua_State* state) {
    int id = 0;
    float minimum = 0, maximum = 0;
    script::parameters_parse(state, "iff", &id, &minimum, &maximum);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_alpha_limit(minimum, maximum);
    return 0;
}

int sprite_set_scale(lua_State* state) {
    int id = 0;
    float scale = 0;
    script::parameters_parse(state, "if", &id, &scale);
    // Scripts give only the scale; the second argument of set_scale is fixed at 0 here.
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_scale(scale, 0);
    return 0;
}

int sprite_set_scale_speed(lua_State* state) {
    int id = 0;
    float speed = 0;
    script::parameters_parse(state, "if", &id, &speed);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_scale_speed(speed);
    return 0;
}

// Takes its bounds in the same order as sprite_set_alpha_limit, minimum and then maximum, and
// passes them on unchecked.
int sprite_set_scale_limit(lua_State* state) {
    int id = 0;
    float minimum = 0, maximum = 0;
    script::parameters_parse(state, "iff", &id, &minimum, &maximum);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_scale_limit(minimum, maximum);
    return 0;
}

// The frame count is handed over as unsigned, so the script must give zero or more.
int sprite_set_decay(lua_State* state) {
    int id = 0, frames = 0;
    script::parameters_parse(state, "ii", &id, &frames);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_decay(static_cast<unsigned>(frames));
    return 0;
}

int sprite_set_blur(lua_State* state) {
    int id = 0, on = 0;
    script::parameters_parse(state, "ii", &id, &on);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_blur(on != 0 ? 1 : 0);
    return 0;
}

// The frame stays signed and is passed on without a range check here, while sprite_start_animation
// converts its numbers to unsigned.
int sprite_set_frame(lua_State* state) {
    int id = 0, frame = 0;
    script::parameters_parse(state, "ii", &id, &frame);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_frame(frame);
    return 0;
}

int sprite_set_follow(lua_State* state) {
    int id = 0, leader = 0;
    script::parameters_parse(state, "ii", &id, &leader);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->set_follow(bindings(state).sprites->handle_of(static_cast<unsigned>(leader)));
    return 0;
}

// The script gives the animation to start and then the next one, and both numbers go on without a
// range check here.
int sprite_start_animation(lua_State* state) {
    int id = 0, animation = 0, next = 0;
    script::parameters_parse(state, "iii", &id, &animation, &next);
    if (CSprite* sprite = sprite_of(state, id))
        sprite->start_animation(static_cast<unsigned>(animation), static_cast<unsigned>(next));
    return 0;
}

} // namespace

// Lists what scripts can call; a function left out of the table cannot be reached from them, and
// the null pair must remain the last entry.
void register_sprites(lua_State* state, SBindings* bindings) {
    static const luaL_Reg functions[] = {
        {"sprite_create", sprite_create},
        {"sprite_destroy", sprite_destroy},
        {"sprite_destroyed", sprite_destroyed},
        {"sprite_get_position", sprite_get_position},
        {"sprite_get_vector", sprite_get_vector},
        {"sprite_get_angle", sprite_get_angle},
        {"sprite_set_position", sprite_set_position},
        {"sprite_set_speed", sprite_set_speed},
        {"sprite_set_angle", sprite_set_angle},
        {"sprite_set_tint", sprite_set_tint},
        {"sprite_set_alpha", sprite_set_alpha},
        {"sprite_set_alpha_speed", sprite_set_alpha_speed},
        {"sprite_set_alpha_limit", sprite_set_alpha_limit},
        {"sprite_set_scale", sprite_set_scale},
        {"sprite_set_scale_speed", sprite_set_scale_speed},
        {"sprite_set_scale_limit", sprite_set_scale_limit},
        {"sprite_set_decay", sprite_set_decay},
        {"sprite_set_blur", sprite_set_blur},
        {"sprite_set_frame", sprite_set_frame},
        {"sprite_set_follow", sprite_set_follow},
        {"sprite_start_animation", sprite_start_animation},
        {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
