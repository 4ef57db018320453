// The enbullet_ functions: prototypes and their properties, creation,
// steering, motion, gone-queries and clearing of enemy bullets.
#include "bind/bind.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/script.h"

namespace bind {

namespace {

// Converts without a range check: a negative script number wraps, so -1 becomes 4294967295 where
// unsigned has 32 bits. Callers therefore depend on the lookup that follows to find nothing under
// such a number.
unsigned id_of(int number) {
    return static_cast<unsigned>(number);
}

// A bullet of a prototype whose sheet was never loaded ends the game; with
// --debug the message names the script's place first.
void require_proto_sheet(CCall& call, int proto) {
    // A number that names no prototype passes through here without an error. The creation call
    // that follows then leaves its ok flag false, and made() raises "incorrect proto".
    if (const SEnBulletProto* prototype = call.bound.bullets->get_proto(id_of(proto)))
        require_sheet(call.state, prototype->sheet.c_str());
}

// A new bullet's identifier, or "incorrect proto" for a prototype that
// does not exist; 0 when bullets and their bursts are at their limit. One
// made beyond the field's margin keeps the script's line.
void made(CCall& call, unsigned id, bool ok) {
    // The prototype test has to come first. incorrect_proto does not return, so past this point an
    // id of 0 can only mean that the limit was reached, not that the prototype was wrong.
    if (!ok)
        incorrect_proto(call, call.integer(0));
    // The refusal is a warning, not an error: control goes on below, and the script receives 0 as
    // its bullet number.
    if (id == 0)
        refuse_past_limit(call, CEnemyBulletManager::LIMIT,
                          "bullets (with those still bursting) live already");
    CEnemyBulletManager& bullets = *call.bound.bullets;
    // Run straight after the creation, while the calling script's line is still the one that made
    // this bullet.
    note_off_field(call, bullets.off_field(), bullets.off_field_place(id), "a bullet");
    call.results.integer(id);
}

void enbullet_create_proto(CCall& call) {
    const std::string sheet = call.text(0);
    // Both limits are tested before anything is made, so a refused call leaves the prototypes as
    // they were. The test is >=, so the call that would go one past PROTO_LIMIT is the first to
    // fail.
    if (call.bound.bullets->proto_count() >= CEnemyBulletManager::PROTO_LIMIT)
        throw CScriptError("enbullet_create_proto: a level makes " +
                           std::to_string(CEnemyBulletManager::PROTO_LIMIT) +
                           " prototypes at most");
    // Counts bytes, not characters, so a name with multi-byte letters reaches the limit sooner. A
    // name of exactly SHEET_NAME_LIMIT bytes is still accepted.
    if (sheet.size() > CEnemyBulletManager::SHEET_NAME_LIMIT)
        throw CScriptError("enbullet_create_proto: a sheet's name is at most " +
                           std::to_string(CEnemyBulletManager::SHEET_NAME_LIMIT) + " bytes, not " +
                           std::to_string(sheet.size()));
    // Bullets of it end the game while its sheet is not loaded; said here,
    // at the line that made the mistake, rather than only at the first
    // bullet's.
    if (!call.bound.sheets->find_sheet(sheet))
        if (CScript* host = CScript::host_of(call.state))
            host->warn(call.state, "enbullet_create_proto: the sheet \"" + sheet +
                                       "\" is not loaded (spritesheet_load it before a bullet "
                                       "of this prototype is made)");
    // Only exactly 1 means animated; any other number, such as 2 or -1, is passed on as 0 and so
    // picks a plain cell. An unloaded sheet does not stop the prototype from being made, so a
    // script may load the sheet later, before the first bullet.
    call.results.integer(call.bound.bullets->create_proto(
        sheet, call.integer(1), call.integer(2) == 1 ? 1 : 0, call.number(3)));
}

// The three creating functions share one order: check the prototype's sheet, create, then let
// made() report. Checking the sheet first means that a missing one ends the call before a bullet
// exists.
void enbullet_create(CCall& call) {
    require_proto_sheet(call, call.integer(0));
    // Starts false, so a creation that does not confirm the prototype is reported as "incorrect
    // proto".
    bool ok = false;
    const unsigned id =
        call.bound.bullets->create_bullet(id_of(call.integer(0)), call.number(1), call.number(2),
                                          call.number(3), call.number(4), &ok);
    made(call, id, ok);
}

void enbullet_create_target(CCall& call) {
    require_proto_sheet(call, call.integer(0));
    bool ok = false;
    // After the prototype come x, y and speed, then the target in numbers 4 and 5 and the offset
    // in degrees in number 6.
    const unsigned id = call.bound.bullets->create_bullet_aimed(
        id_of(call.integer(0)), call.number(1), call.number(2), call.number(3), call.number(4),
        call.number(5), call.number(6), &ok);
    made(call, id, ok);
}

void enbullet_create_hero(CCall& call) {
    require_proto_sheet(call, call.integer(0));
    bool ok = false;
    // The hero pointer is set only when the game starts and is dereferenced here without a check,
    // so this body must not run before then. The same holds for enbullet_lock_on_hero.
    const unsigned id = call.bound.bullets->create_bullet_aimed_hero(
        id_of(call.integer(0)), call.number(1), call.number(2), call.number(3), call.number(4),
        *call.bound.hero, &ok);
    made(call, id, ok);
}

void enbullet_destroy(CCall& call) {
    call.bound.bullets->destroy_bullet(id_of(call.integer(0)));
}

void enbullet_destroyed(CCall& call) {
    call.results.boolean(call.bound.bullets->bullet_destroyed(id_of(call.integer(0))));
}

void enbullet_lock_on(CCall& call) {
    // Here the speed comes last, after the target and the offset, whereas the creating functions
    // take it before them. Copying an argument list from one kind to the other would mix up speed
    // and angle.
    call.bound.bullets->lock_on(id_of(call.integer(0)), call.number(1), call.number(2),
                                call.number(3), call.number(4));
}

void enbullet_lock_on_hero(CCall& call) {
    call.bound.bullets->lock_on_hero(id_of(call.integer(0)), *call.bound.hero, call.number(1),
                                     call.number(2));
}

void enbullet_stray(CCall& call) {
    // The angle is relative to the current direction: 180 sends the bullet back the way it came,
    // and 0 leaves its course as it is.
    call.bound.bullets->stray(id_of(call.integer(0)), call.number(1));
}

void enbullet_stop(CCall& call) {
    call.bound.bullets->stop(id_of(call.integer(0)));
}

// Added for authors, so that patterns can react to where their bullets
// are: no values for an identifier that names no bullet (and never those of
// a sprite that happens to hold the number).
void enbullet_get_position(CCall& call) {
    // With no bullet nothing is added to the results, so the script gets no values rather than 0,
    // 0, which would look like a real place on the field.
    if (const SBulletBody* body = call.bound.bullets->get_bullet(id_of(call.integer(0)))) {
        call.results.number(body->x);
        call.results.number(body->y);
    }
}

void enbullet_get_vector(CCall& call) {
    if (const SBulletBody* body = call.bound.bullets->get_bullet(id_of(call.integer(0)))) {
        // These are the speeds along each axis, not a speed and an angle: 3 and 4 mean a bullet
        // moving 5 pixels a frame.
        call.results.number(body->x_speed);
        call.results.number(body->y_speed);
    }
}

// A prototype to change; a number that names none raises "incorrect
// proto", as creating a bullet does.
SEnBulletProto& proto_of(CCall& call) {
    // Returns the stored prototype itself, so the setters below write directly to it. Since
    // incorrect_proto does not return, they can use the reference without a null test.
    SEnBulletProto* prototype = call.bound.bullets->edit_proto(id_of(call.integer(0)));
    if (!prototype)
        incorrect_proto(call, call.integer(0));
    return *prototype;
}

void enbullet_proto_set_blend(CCall& call) {
    proto_of(call).blend = call.integer(1) != 0 ? BLEND_ADDITIVE : BLEND_NORMAL;
}

void enbullet_proto_set_radius(CCall& call) {
    SEnBulletProto& prototype = proto_of(call);
    const float hit = call.number(1), graze = call.number(2);
    // Every negative radius is stored as the single value -1, which stands for the default, so -5
    // and -0.5 mean the same. Zero is kept as a real radius: by the row's formula, a hit radius of
    // 0 still hits within 3 pixels of the hero's centre.
    prototype.hit_radius = hit < 0 ? -1 : hit;
    prototype.graze_radius = graze < 0 ? -1 : graze;
}

void enbullet_proto_set_facing(CCall& call) {
    SEnBulletProto& prototype = proto_of(call);
    // Must be set before the next line, which reads it to decide the spin. With facing 1 and spin
    // 5 the stored spin is 0; with facing 0 and spin 5 it is 5. Turning facing off later does not
    // bring back an earlier spin; the script has to give it again.
    prototype.facing = call.integer(1) != 0;
    prototype.spin = prototype.facing ? 0 : call.number(2);
}

// The bullet to steer, or null.
SBulletBody* steered(CCall& call) {
    // Looked up afresh on each call, because a script may hold a number longer than its bullet
    // lives. The setters below do nothing when it is null, so steering a bullet that has gone is
    // not an error.
    return call.bound.bullets->get_bullet(id_of(call.integer(0)));
}

void enbullet_set_accel(CCall& call) {
    if (SBulletBody* body = steered(call))
        body->set_acceleration(call.number(1), call.number(2));
}

void enbullet_set_turn(CCall& call) {
    if (SBulletBody* body = steered(call))
        body->set_turn(call.number(1));
}

void enbullet_set_delay(CCall& call) {
    if (SBulletBody* body = steered(call))
        body->set_delay(call.integer(1) > 0 ? static_cast<unsigned>(call.integer(1)) : 0u);
}

// Bullets and lasers within radius of the point, all for a negative
// radius; how many went.
void enbullet_clear(CCall& call) {
    const float x = call.number(0), y = call.number(1), radius = call.number(2);
    // One total covers both kinds: 12 bullets and 2 lasers cleared give 14. C++ does not fix which
    // operand of the sum runs first, so neither clear may depend on the other having happened.
    call.results.integer(call.bound.bullets->clear(x, y, radius) +
                         call.bound.lasers->clear(x, y, radius));
}

// How many enemy bullets and lasers are in play now.
void enbullet_count(CCall& call) {
    // Two results, bullets first and then lasers, in the order the row declares; swapping these
    // lines would swap what scripts receive.
    call.results.integer(static_cast<long long>(call.bound.bullets->count()));
    call.results.integer(static_cast<long long>(call.bound.lasers->count()));
}

// Shared by the rows that act on one bullet. It stands first in each of them, because their bodies
// read the bullet's number as integer(0).
constexpr SArgumentSpec BULLET{"bullet", ARGUMENT_INTEGER, "bullet"};

// Each row ties a script name to its body, and an argument's position in the row is the index the
// body reads, so the two must change together. In enbullet_create_target, for example, "offset" is
// the seventh argument and is read as number(6). The type matters too: "frames" is declared an
// integer because its body reads it with integer(1).
const SScriptFunction ROWS[] = {
    {"enbullet_create_proto",
     enbullet_create_proto,
     {{"sheet", ARGUMENT_STRING, "sheet name", false, DATA_SHEET},
      {"frame", ARGUMENT_INTEGER, "cell, or animation when animated"},
      {"animated", ARGUMENT_INTEGER, "1 = animated"},
      {"scale", ARGUMENT_NUMBER, "scale (0 or less = 1)"}},
     true,
     "proto: integer",
     "Makes a bullet prototype of a sheet's cell or animation."},
    {"enbullet_create",
     enbullet_create,
     {PROTO, X, Y, SPEED, ANGLE},
     true,
     "bullet: integer",
     "Fires a bullet of the prototype from (x, y)."},
    {"enbullet_create_target",
     enbullet_create_target,
     {PROTO,
      X,
      Y,
      SPEED,
      {"tx", ARGUMENT_NUMBER, "target x, pixels"},
      {"ty", ARGUMENT_NUMBER, "target y, pixels"},
      {"offset", ARGUMENT_NUMBER, "degrees"}},
     true,
     "bullet: integer",
     "Fires a bullet from (x, y) aimed at (tx, ty) plus offset degrees."},
    {"enbullet_create_hero",
     enbullet_create_hero,
     {PROTO, X, Y, SPEED, {"offset", ARGUMENT_NUMBER, "degrees"}},
     true,
     "bullet: integer",
     "Fires a bullet from (x, y) aimed at the hero plus offset degrees."},
    {"enbullet_destroy", enbullet_destroy, {BULLET}, true, "", "The bullet bursts."},
    {"enbullet_destroyed",
     enbullet_destroyed,
     {BULLET},
     true,
     "destroyed: boolean",
     "Whether the bullet is gone (the first question watches it)."},
    {"enbullet_lock_on",
     enbullet_lock_on,
     {BULLET,
      {"tx", ARGUMENT_NUMBER, "target x, pixels"},
      {"ty", ARGUMENT_NUMBER, "target y, pixels"},
      {"offset", ARGUMENT_NUMBER, "degrees"},
      SPEED},
     true,
     "",
     "Turns the bullet towards the point plus offset, at the new speed."},
    {"enbullet_lock_on_hero",
     enbullet_lock_on_hero,
     {BULLET, {"offset", ARGUMENT_NUMBER, "degrees"}, SPEED},
     true,
     "",
     "Turns the bullet towards the hero plus offset, at the new speed."},
    {"enbullet_stray",
     enbullet_stray,
     {BULLET, {"delta", ARGUMENT_NUMBER, "degrees"}},
     true,
     "",
     "Turns the bullet's direction by delta degrees, same speed."},
    {"enbullet_stop",
     enbullet_stop,
     {BULLET},
     true,
     "",
     "Stops the bullet where it is, ending any acceleration and turn."},
    {"enbullet_get_position",
     enbullet_get_position,
     {BULLET},
     true,
     "x: number?, y: number?",
     "Where the bullet is, or nothing."},
    {"enbullet_get_vector",
     enbullet_get_vector,
     {BULLET},
     true,
     "x_speed: number?, y_speed: number?",
     "The bullet's speeds, pixels per frame, or nothing."},
    {"enbullet_proto_set_blend",
     enbullet_proto_set_blend,
     {PROTO, {"add", ARGUMENT_INTEGER, "non-zero = additive glow"}},
     true,
     "",
     "Whether bullets and lasers of the prototype made afterwards glow."},
    {"enbullet_proto_set_radius",
     enbullet_proto_set_radius,
     {PROTO,
      {"hit", ARGUMENT_NUMBER, "the bullet's own hit radius in pixels; negative = the default"},
      {"graze", ARGUMENT_NUMBER,
       "the bullet's own graze radius in pixels; negative = the default"}},
     true,
     "",
     "The bullet's own radii, for bullets of the prototype made afterwards: a hit within hit + 3 "
     "pixels of the hero's centre, a graze within graze + 16."},
    {"enbullet_proto_set_facing",
     enbullet_proto_set_facing,
     {PROTO,
      {"facing", ARGUMENT_INTEGER, "non-zero = faces its travel"},
      {"spin", ARGUMENT_NUMBER, "degrees per frame, when upright"}},
     true,
     "",
     "Whether pictures of the prototype face their travel or stand upright and spin."},
    {"enbullet_set_accel",
     enbullet_set_accel,
     {BULLET,
      {"accel", ARGUMENT_NUMBER, "pixels per frame per frame"},
      {"limit", ARGUMENT_NUMBER, "pixels per frame"}},
     true,
     "",
     "Every frame the speed moves toward the limit by accel."},
    {"enbullet_set_turn",
     enbullet_set_turn,
     {BULLET, {"degrees", ARGUMENT_NUMBER, "degrees per frame, counterclockwise"}},
     true,
     "",
     "The bullet turns this much every frame (0 flies straight again)."},
    {"enbullet_set_delay",
     enbullet_set_delay,
     {BULLET, {"frames", ARGUMENT_INTEGER, "frames"}},
     true,
     "",
     "The bullet holds still, fades in and touches nothing for the frames."},
    {"enbullet_clear",
     enbullet_clear,
     {X, Y, {"radius", ARGUMENT_NUMBER, "pixels; negative = the whole field"}},
     true,
     "count: integer",
     "Bullets and lasers within the radius of the point go; how many."},
    {"enbullet_count",
     enbullet_count,
     {},
     true,
     "bullets: integer, lasers: integer",
     "How many enemy bullets and lasers are in play now."},
};

} // namespace

// Refers to the static ROWS instead of copying them, with the count worked out from the array's
// size, so a new row needs no change here.
STable bullets_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
