// The particle_ functions, on the particle manager.
#include "bind/bind.h"
#include "graphics/particle_manager.h"

namespace bind {

namespace {

// Turns the script's signed frame count into the unsigned one the three creators pass on. Nothing
// is clamped here: 90 stays 90, while a negative count wraps round to a very large one.
unsigned lifetime_of(int frames) {
    return static_cast<unsigned>(frames);
}

// The creators below pass no colour of their own, so a script has to call this before making the
// particles it should apply to.
void particle_set_colour(CCall& call) {
    call.bound.particles->set_colour(call.number(0), call.number(1), call.number(2),
                                     call.number(3));
}

// What a creator did: nothing, with a warning, while the particles are at
// their limit.
void made(CCall& call, bool created) {
    // The creators' rows declare no result, so this warning is how a refusal shows.
    if (!created)
        refuse_past_limit(call, CParticleManager::LIMIT, "particles fly already");
}

void particle_create_from(CCall& call) {
    made(call, call.bound.particles->create_from(call.number(0), call.number(1),
                                                 lifetime_of(call.integer(2))));
}

void particle_create_to(CCall& call) {
    made(call, call.bound.particles->create_to(call.number(0), call.number(1),
                                               lifetime_of(call.integer(2))));
}

// The angle comes last, after the lifetime, so the lifetime stays argument 2 in all three
// creators.
void particle_create_angle(CCall& call) {
    made(call, call.bound.particles->create_angle(call.number(0), call.number(1),
                                                  lifetime_of(call.integer(2)), call.number(3)));
}

// Shared by the three creator rows, where it stands third, matching the call.integer(2) they read.
constexpr SArgumentSpec LIFETIME{"lifetime", ARGUMENT_INTEGER, "frames"};

// The order of the arguments in a row is the order of the indexes its function reads: moving one
// here means changing the number in the function too.
const SScriptFunction ROWS[] = {
    {"particle_set_colour",
     particle_set_colour,
     {RED, GREEN, BLUE, ALPHA},
     true,
     "",
     "The colour of the particles made afterwards."},
    {"particle_create_from",
     particle_create_from,
     {X, Y, LIFETIME},
     true,
     "",
     "A particle that leaves (x, y) in a random direction."},
    {"particle_create_to",
     particle_create_to,
     {X, Y, LIFETIME},
     true,
     "",
     "A particle that starts around (x, y) and arrives at it."},
    {"particle_create_angle",
     particle_create_angle,
     {X, Y, LIFETIME, ANGLE},
     true,
     "",
     "A particle that leaves (x, y) in that direction."},
};

} // namespace

STable particles_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
