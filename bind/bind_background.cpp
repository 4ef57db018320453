// The background_ functions, on the ground behind the playfield.
#include "bind/bind.h"
#include "graphics/background.h"

namespace bind {

namespace {

// Like the other bodies here, this hands the script's arguments straight to the ground object,
// with no clamping or check of its own. The background pointer in the bindings starts as null, so
// it must be filled in before any of these bodies runs.
void background_set_speed(CCall& call) {
    call.bound.background->set_speed(call.number(0), call.number(1));
}

void background_set_rotation(CCall& call) {
    call.bound.background->set_rotation(call.number(0), call.number(1), call.number(2));
}

void background_set_rotation_speed(CCall& call) {
    call.bound.background->set_rotation_speed(call.number(0), call.number(1), call.number(2));
}

// The four numbers follow the row's RED, GREEN, BLUE, ALPHA order.
void background_set_fog_colour(CCall& call) {
    call.bound.background->set_fog_colour(call.number(0), call.number(1), call.number(2),
                                          call.number(3));
}

void background_set_fog_density(CCall& call) {
    call.bound.background->set_fog_density(call.number(0), call.number(1));
}

// The position of an argument in its row is the index its body reads: in
// background_set_fog_density, "density" is number(0) and "change" is number(1). Reordering a row's
// arguments without changing the body would swap the values silently.
const SScriptFunction ROWS[] = {
    {"background_set_speed",
     background_set_speed,
     {{"along", ARGUMENT_NUMBER, "texture repeats per frame"},
      {"across", ARGUMENT_NUMBER, "texture repeats per frame"}},
     true,
     "",
     "How fast the ground scrolls."},
    {"background_set_rotation",
     background_set_rotation,
     {{"x", ARGUMENT_NUMBER, "degrees"},
      {"y", ARGUMENT_NUMBER, "degrees"},
      {"z", ARGUMENT_NUMBER, "degrees"}},
     true,
     "",
     "How the ground's plane is turned about each axis."},
    {"background_set_rotation_speed",
     background_set_rotation_speed,
     {{"x", ARGUMENT_NUMBER, "degrees per frame"},
      {"y", ARGUMENT_NUMBER, "degrees per frame"},
      {"z", ARGUMENT_NUMBER, "degrees per frame"}},
     true,
     "",
     "How fast the ground's plane turns about each axis."},
    {"background_set_fog_colour",
     background_set_fog_colour,
     {RED, GREEN, BLUE, ALPHA},
     true,
     "",
     "The colour of the fog over the ground."},
    {"background_set_fog_density",
     background_set_fog_density,
     {{"density", ARGUMENT_NUMBER, "fog density"}, {"change", ARGUMENT_NUMBER, "change per frame"}},
     true,
     "",
     "How thick the fog is, and how fast that changes."},
};

} // namespace

// ROWS has static storage, so the table stays valid after the return, and the count follows the
// array when rows are added.
STable background_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
