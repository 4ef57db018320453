// The sprite_ functions. All but sprite_create take the sprite's identifier
// first; an identifier that names no live sprite makes them do nothing.
#include "bind/bind.h"
#include "graphics/sprite_manager.h"

namespace bind {

namespace {

// Finds the sprite named by argument 0, or null when none lives under that identifier; the getters
// and setters below test for null in the if that receives it. The lookup is made anew in each
// call, so no pointer to a sprite is kept here between calls.
CSprite* sprite_of(CCall& call) {
    return call.bound.sprites->get_sprite(static_cast<unsigned>(call.integer(0)));
}

// Makes the sprite in three steps: the sheet is required first, before anything is created, then
// the manager is asked for the sprite, then its identifier goes to the script.
void sprite_create(CCall& call) {
    require_sheet(call.state, call.text(0));
    // Layers are not range-checked: one outside 0..5 is never drawn.
    const unsigned id =
        call.bound.sprites->create_sprite(call.text(0), static_cast<Layer>(call.integer(1)));
    // An identifier of 0 is how the manager says that no sprite was made.
    if (id == 0)
        refuse_past_limit(call, CSpriteManager::LIMIT, "sprites live already");
    // Reached after a refusal as well, so the script then gets 0, which it can test for.
    call.results.integer(id);
}

// Hands the identifier straight to the manager, without sprite_of, so it is the manager that deals
// with one already gone.
void sprite_destroy(CCall& call) {
    call.bound.sprites->destroy_sprite(static_cast<unsigned>(call.integer(0)));
}

// Answers a boolean even for a sprite that is gone, unlike the getters. The question goes to the
// manager rather than to sprite_of because asking has an effect: by its row, the first question
// starts the watch on the sprite.
void sprite_destroyed(CCall& call) {
    call.results.boolean(
        call.bound.sprites->sprite_destroyed(static_cast<unsigned>(call.integer(0))));
}

// The getters answer nothing (nil to the script) for a sprite that does not
// exist.
void sprite_get_position(CCall& call) {
    // Two results or none: x is pushed first, then y, and the script receives them in that order.
    if (const CSprite* sprite = sprite_of(call)) {
        call.results.number(sprite->get_xpos());
        call.results.number(sprite->get_ypos());
    }
}

// Gives the motion as speeds along x and y, the form sprite_set_speed takes; the spin, that
// function's third number, is not among the results.
void sprite_get_vector(CCall& call) {
    if (const CSprite* sprite = sprite_of(call)) {
        call.results.number(sprite->get_x_speed());
        call.results.number(sprite->get_y_speed());
    }
}

// The direction comes first and the speed second, the reverse of sprite_set_angle, which takes the
// speed first. A script that hands these two results straight on to it swaps them.
void sprite_get_angle(CCall& call) {
    if (const CSprite* sprite = sprite_of(call)) {
        call.results.number(sprite->get_direction());
        call.results.number(sprite->get_speed());
    }
}

// The rotation is a required argument, so a script that only wants to move the sprite must still
// state the angle of its image.
void sprite_set_position(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_position(call.number(1), call.number(2), call.number(3));
}

// Sets both speeds and the spin together; a script that means to change one of them has to repeat
// the other two.
void sprite_set_speed(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_speed(call.number(1), call.number(2), call.number(3));
}

// Argument 1 is the speed and argument 2 the direction: (sprite, 2, 90) moves 2 pixels per frame
// along 90 degrees. The image turns with the direction, which sprite_set_speed leaves to its spin.
void sprite_set_angle(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_angle(call.number(1), call.number(2));
}

// Takes three colour factors and no alpha; opacity has its own functions below.
void sprite_set_tint(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_tint(call.number(1), call.number(2), call.number(3));
}

void sprite_set_alpha(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_alpha(call.number(1));
}

// Takes a change per frame, not a target: -0.1 lowers the opacity by a tenth each frame until the
// lower limit set by sprite_set_alpha_limit stops it.
void sprite_set_alpha_speed(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_alpha_speed(call.number(1));
}

// The lower limit is argument 1 and the upper argument 2; they are passed on in that order,
// without being compared or swapped here.
void sprite_set_alpha_limit(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_alpha_limit(call.number(1), call.number(2));
}

// By its row this ends a running change of scale, even when the scale given is not above 0 and so
// not taken. A script that wants a sprite to grow from a given size therefore calls this first and
// sprite_set_scale_speed after it.
void sprite_set_scale(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_scale(call.number(1), 0);
}

// Has to come after sprite_set_scale, which would stop the change started here.
void sprite_set_scale_speed(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_scale_speed(call.number(1));
}

void sprite_set_scale_limit(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_scale_limit(call.number(1), call.number(2));
}

// A count of 0 means that the sprite never decays, so it cannot be used to remove one at once;
// sprite_destroy does that.
void sprite_set_decay(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_decay(static_cast<unsigned>(call.integer(1)));
}

// Brings the script's integer down to 1 or 0 before it is passed on: 5 and -1 both turn the blur
// on as 1.
void sprite_set_blur(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_blur(call.integer(1) != 0 ? 1 : 0);
}

// The cell goes on as a signed number and is not compared with the sheet's cells here.
void sprite_set_frame(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_frame(call.integer(1));
}

// Two sprites are involved: the follower is looked up and tested, while the leader's identifier
// goes through handle_of untested. That lets 0 through, the value with which a script ends the
// following.
void sprite_set_follow(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->set_follow(call.bound.sprites->handle_of(static_cast<unsigned>(call.integer(1))));
}

// Animations count from 1, which leaves 0 free to mean a loop as the second number: (sprite, 1, 2)
// plays animation 1 and then 2, while (sprite, 1, 0) repeats animation 1.
void sprite_start_animation(CCall& call) {
    if (CSprite* sprite = sprite_of(call))
        sprite->start_animation(static_cast<unsigned>(call.integer(1)),
                                static_cast<unsigned>(call.integer(2)));
}

// Stands first in the rows of all functions but sprite_create, which is what lets sprite_of read
// argument 0 for each of them.
constexpr SArgumentSpec SPRITE{"sprite", ARGUMENT_INTEGER, "sprite"};

// The functions read their arguments by position and the rows name them in the same order, so the
// two must change together. With SPRITE at 0, a function's own values begin at 1.
const SScriptFunction ROWS[] = {
    {"sprite_create",
     sprite_create,
     {{"sheet", ARGUMENT_STRING, "sheet name", false, DATA_SHEET},
      {"layer", ARGUMENT_INTEGER, "LAYER_ constant"}},
     false,
     "sprite: integer",
     "Makes a sprite of the sheet on the layer, at (0, 0), cell 0."},
    {"sprite_destroy", sprite_destroy, {SPRITE}, false, "", "Removes the sprite."},
    {"sprite_destroyed",
     sprite_destroyed,
     {SPRITE},
     false,
     "destroyed: boolean",
     "Whether the sprite is gone (the first question watches it)."},
    {"sprite_get_position",
     sprite_get_position,
     {SPRITE},
     false,
     "x: number?, y: number?",
     "Where the sprite is, or nothing."},
    {"sprite_get_vector",
     sprite_get_vector,
     {SPRITE},
     false,
     "x_speed: number?, y_speed: number?",
     "The sprite's speeds, pixels per frame, or nothing."},
    {"sprite_get_angle",
     sprite_get_angle,
     {SPRITE},
     false,
     "direction: number?, speed: number?",
     "The sprite's direction of motion (-180 to 180) and speed, or nothing."},
    {"sprite_set_position",
     sprite_set_position,
     {SPRITE,
      {"x", ARGUMENT_NUMBER, "pixels"},
      {"y", ARGUMENT_NUMBER, "pixels"},
      {"angle", ARGUMENT_NUMBER, "image rotation, degrees"}},
     false,
     "",
     "Places the sprite and turns its image."},
    {"sprite_set_speed",
     sprite_set_speed,
     {SPRITE,
      {"xs", ARGUMENT_NUMBER, "pixels per frame"},
      {"ys", ARGUMENT_NUMBER, "pixels per frame"},
      {"spin", ARGUMENT_NUMBER, "degrees per frame"}},
     false,
     "",
     "The sprite's speeds and spin."},
    {"sprite_set_angle",
     sprite_set_angle,
     {SPRITE,
      {"speed", ARGUMENT_NUMBER, "pixels per frame"},
      {"direction", ARGUMENT_NUMBER, "degrees, counterclockwise from +x"}},
     false,
     "",
     "Moves the sprite along the direction, its image facing it."},
    {"sprite_set_tint",
     sprite_set_tint,
     {SPRITE, RED, GREEN, BLUE},
     false,
     "",
     "Multiplies the image's colours."},
    {"sprite_set_alpha",
     sprite_set_alpha,
     {SPRITE, {"alpha", ARGUMENT_NUMBER, "0 to 1"}},
     false,
     "",
     "The sprite's opacity."},
    {"sprite_set_alpha_speed",
     sprite_set_alpha_speed,
     {SPRITE, {"change", ARGUMENT_NUMBER, "per frame"}},
     false,
     "",
     "The opacity changes this much each frame, up to its limits."},
    {"sprite_set_alpha_limit",
     sprite_set_alpha_limit,
     {SPRITE, {"min", ARGUMENT_NUMBER, "0 to 1"}, {"max", ARGUMENT_NUMBER, "0 to 1"}},
     false,
     "",
     "The limits of a changing opacity."},
    {"sprite_set_scale",
     sprite_set_scale,
     {SPRITE, {"scale", ARGUMENT_NUMBER, "taken only if > 0"}},
     false,
     "",
     "The sprite's scale; always stops a running change."},
    {"sprite_set_scale_speed",
     sprite_set_scale_speed,
     {SPRITE, {"change", ARGUMENT_NUMBER, "per frame"}},
     false,
     "",
     "The scale changes this much each frame, up to its limits."},
    {"sprite_set_scale_limit",
     sprite_set_scale_limit,
     {SPRITE, {"min", ARGUMENT_NUMBER, "scale"}, {"max", ARGUMENT_NUMBER, "scale"}},
     false,
     "",
     "The limits of a changing scale."},
    {"sprite_set_decay",
     sprite_set_decay,
     {SPRITE, {"frames", ARGUMENT_INTEGER, "frames"}},
     false,
     "",
     "The sprite is removed after that many frames (0: never)."},
    {"sprite_set_blur",
     sprite_set_blur,
     {SPRITE, {"on", ARGUMENT_INTEGER, "non-zero = on"}},
     false,
     "",
     "A soft halo of three larger copies."},
    {"sprite_set_frame",
     sprite_set_frame,
     {SPRITE, {"cell", ARGUMENT_INTEGER, "cell"}},
     false,
     "",
     "Shows that cell and stops animating."},
    {"sprite_set_follow",
     sprite_set_follow,
     {SPRITE, {"leader", ARGUMENT_INTEGER, "sprite; 0 ends it"}},
     false,
     "",
     "The sprite sticks to the leader's position each frame."},
    {"sprite_start_animation",
     sprite_start_animation,
     {SPRITE,
      {"animation", ARGUMENT_INTEGER, "animation, from 1"},
      {"next", ARGUMENT_INTEGER, "animation after it; 0 = loop"}},
     false,
     "",
     "Plays an animation of the sheet."},
};

} // namespace

// The count is worked out from the array, so a row added above is included without further change.
STable sprites_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
