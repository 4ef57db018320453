// The enlaser_ functions: straight, moving and curving lasers drawn with a
// bullet prototype's picture, their steering, gone-queries and where they
// are.
#include "bind/bind.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/laser_manager.h"
#include "graphics/sprite_manager.h"

namespace bind {

namespace {

// Negative counts become 0 before the cast, since -1 cast directly would be 4294967295 frames. So
// 30 stays 30 and -5 becomes 0, which for a beam's active time means until destroyed.
unsigned frames_of(int frames) {
    return frames > 0 ? static_cast<unsigned>(frames) : 0u;
}

// The prototype a laser is drawn with; "incorrect proto" for one that does
// not exist, and the end of the game for one whose sheet was never loaded,
// as bullets do.
const SEnBulletProto& laser_proto(CCall& call) {
    const SEnBulletProto* prototype =
        call.bound.bullets->get_proto(static_cast<unsigned>(call.integer(0)));
    // incorrect_proto throws, so the lines below never see a null prototype. It is given the
    // signed number, because the cast above turns -1 into a huge one that would puzzle the reader
    // of the message.
    if (!prototype)
        incorrect_proto(call, call.integer(0));
    // Comes after the null check because the sheet's name is read from the prototype, and before
    // any laser is made, so none exists with a picture that cannot be drawn.
    require_sheet(call.state, prototype->sheet.c_str());
    return *prototype;
}

// A new laser's identifier; 0, with a warning, while the lasers are at
// their limit. One made beyond the field's margin keeps the script's line.
void made(CCall& call, unsigned id) {
    // A refusal is no script error: the code runs on and the script gets 0, which it can test. All
    // three create functions end here, so they share this behaviour.
    if (id == 0)
        refuse_past_limit(call, CLaserManager::LIMIT,
                          "lasers are there already (fading ones included)");
    CLaserManager& lasers = *call.bound.lasers;
    // off_field_place gives the spot where the script's line is to be noted; when it is null,
    // note_off_field does nothing.
    note_off_field(call, lasers.off_field(), lasers.off_field_place(id), "a laser");
    call.results.integer(id);
}

void enlaser_create(CCall& call) {
    // Looked up first, so a bad prototype raises its error before the manager is asked for a
    // laser.
    const SEnBulletProto& prototype = laser_proto(call);
    // Here the angle is argument 3, as a straight laser has no speed; in the moving and curving
    // forms speed is argument 3 and the angle 4.
    made(call, call.bound.lasers->create_straight(
                   prototype, call.number(1), call.number(2), call.number(3), call.number(4),
                   call.number(5), frames_of(call.integer(6)), frames_of(call.integer(7))));
}

void enlaser_create_moving(CCall& call) {
    const SEnBulletProto& prototype = laser_proto(call);
    made(call,
         call.bound.lasers->create_moving(prototype, call.number(1), call.number(2), call.number(3),
                                          call.number(4), call.number(5), call.number(6)));
}

void enlaser_create_curving(CCall& call) {
    const int nodes = call.integer(5);
    // Both ends are allowed: 2 and 4096 pass, 1 and 4097 raise the error. The count is not quietly
    // clamped. The test comes before the prototype lookup, so when both are wrong the script hears
    // of the nodes.
    if (nodes < 2 || nodes > 4096)
        throw CScriptError("enlaser_create_curving: a trail has 2 to 4096 nodes, not " +
                           std::to_string(nodes));
    const SEnBulletProto& prototype = laser_proto(call);
    // frames_of serves here only to turn the node count into an unsigned number; the test above
    // has already shut out anything below 2.
    made(call, call.bound.lasers->create_curving(prototype, call.number(1), call.number(2),
                                                 call.number(3), call.number(4),
                                                 frames_of(call.integer(5)), call.number(6)));
}

void enlaser_destroy(CCall& call) {
    // The number goes on to the manager as it is, without the lookup the setters below use.
    call.bound.lasers->destroy_laser(static_cast<unsigned>(call.integer(0)));
}

void enlaser_destroyed(CCall& call) {
    call.results.boolean(
        call.bound.lasers->laser_destroyed(static_cast<unsigned>(call.integer(0))));
}

// The laser to change, or null for one that does not exist.
CLaser* laser_of(CCall& call) {
    // The setters do nothing and raise nothing on a null, so a script may go on steering a laser
    // that has already gone. The pointer is fetched anew in each call and not kept.
    return call.bound.lasers->get_laser(static_cast<unsigned>(call.integer(0)));
}

void enlaser_set_turn(CCall& call) {
    if (CLaser* laser = laser_of(call))
        laser->turn = call.number(1);
}

void enlaser_set_accel(CCall& call) {
    if (CLaser* laser = laser_of(call)) {
        const float acceleration = call.number(1), limit = call.number(2);
        // The signs of both amounts are dropped, so a script cannot brake with a negative
        // acceleration: -0.5 and 0.5 act alike. To slow a laser down, it gives a limit below the
        // present speed.
        laser->acceleration = acceleration < 0 ? -acceleration : acceleration;
        laser->speed_limit = limit < 0 ? -limit : limit;
    }
}

void enlaser_set_angle(CCall& call) {
    if (CLaser* laser = laser_of(call))
        laser->angle = call.number(1);
}

void enlaser_set_follow(CCall& call) {
    // What is stored is the result of handle_of, not the script's sprite number, so follow must
    // not be compared with such a number.
    if (CLaser* laser = laser_of(call))
        laser->follow = call.bound.sprites->handle_of(static_cast<unsigned>(call.integer(1)));
}

void enlaser_set_warning(CCall& call) {
    if (CLaser* laser = laser_of(call)) {
        // The sign is kept here, unlike in enlaser_set_accel, because a negative width asks for
        // the default one.
        laser->warning_width = call.number(1);
        laser->warning_colour = {call.number(2), call.number(3), call.number(4), call.number(5)};
    }
}

// The origin of a straight laser, the head of the others, and its angle;
// nothing for a number that names no laser.
void enlaser_get_position(CCall& call) {
    // Either three values are pushed or none, so a script needs to test only x for nil.
    if (const CLaser* laser = laser_of(call)) {
        call.results.number(laser->x);
        call.results.number(laser->y);
        call.results.number(laser->angle);
    }
}

// Stands first in every row that acts on an existing laser, which is why laser_of and the two
// destroy functions read argument 0.
constexpr SArgumentSpec LASER{"laser", ARGUMENT_INTEGER, "laser"};
constexpr SArgumentSpec WIDTH{"width", ARGUMENT_NUMBER, "pixels"};

// The braces must list the arguments in the order the handlers read them by index: PROTO is 0 in
// the three create rows, as laser_proto expects. No argument here is optional, so the handlers
// read without asking given().
const SScriptFunction ROWS[] = {
    {"enlaser_create",
     enlaser_create,
     {PROTO,
      X,
      Y,
      ANGLE,
      {"length", ARGUMENT_NUMBER, "pixels"},
      WIDTH,
      {"warning", ARGUMENT_INTEGER, "frames of warning line"},
      {"frames", ARGUMENT_INTEGER, "frames active; 0 = until destroyed"}},
     true,
     "laser: integer",
     "A straight laser from (x, y): a warning line, then the beam."},
    {"enlaser_create_moving",
     enlaser_create_moving,
     {PROTO, X, Y, SPEED, ANGLE, {"length", ARGUMENT_NUMBER, "pixels"}, WIDTH},
     true,
     "laser: integer",
     "A segment that flies like a bullet and grows behind its head to its length."},
    {"enlaser_create_curving",
     enlaser_create_curving,
     {PROTO, X, Y, SPEED, ANGLE, {"nodes", ARGUMENT_INTEGER, "trail nodes, 2 to 4096"}, WIDTH},
     true,
     "laser: integer",
     "A head that flies like a bullet and leaves a trail of nodes."},
    {"enlaser_destroy",
     enlaser_destroy,
     {LASER},
     true,
     "",
     "The laser fades out over 12 frames, touching nothing."},
    {"enlaser_destroyed",
     enlaser_destroyed,
     {LASER},
     true,
     "destroyed: boolean",
     "Whether the laser is gone (the first question watches it)."},
    {"enlaser_set_turn",
     enlaser_set_turn,
     {LASER, {"degrees", ARGUMENT_NUMBER, "degrees per frame"}},
     true,
     "",
     "A straight laser swings about its origin, the others' heads turn."},
    {"enlaser_set_accel",
     enlaser_set_accel,
     {LASER,
      {"accel", ARGUMENT_NUMBER, "pixels per frame per frame"},
      {"limit", ARGUMENT_NUMBER, "pixels per frame"}},
     true,
     "",
     "Moving and curving lasers speed up or slow down toward the limit."},
    {"enlaser_set_angle", enlaser_set_angle, {LASER, ANGLE}, true, "", "Points the laser."},
    {"enlaser_set_follow",
     enlaser_set_follow,
     {LASER, {"sprite", ARGUMENT_INTEGER, "sprite; 0 ends it"}},
     true,
     "",
     "The laser's origin or head stays on the sprite each frame."},
    {"enlaser_set_warning",
     enlaser_set_warning,
     {LASER, {"width", ARGUMENT_NUMBER, "pixels; negative = the default"}, RED, GREEN, BLUE, ALPHA},
     true,
     "",
     "How a straight laser's warning line looks: its width and the tint of its picture."},
    {"enlaser_get_position",
     enlaser_get_position,
     {LASER},
     true,
     "x: number?, y: number?, angle: number?",
     "The origin (straight) or head of the laser and its angle, or nothing."},
};

} // namespace

// Counts the rows from the array, so adding one to ROWS is enough to publish it.
STable lasers_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
