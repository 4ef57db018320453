// CLevel: what a level creates and a restart throws away (level.h).
#include "session/level.h"

#include "gameplay/mark_book.h"
#include "session/options.h"

// With trust given, the sandbox stays as SSandbox constructs itself, and the options' own is not
// taken over.
SLevelSetup SLevelSetup::of(const SOptions& options, std::uint32_t seed, CTimeGuard* time_guard) {
    SLevelSetup setup;
    setup.seed = seed;
    setup.debug = options.debug;
    // Mebibytes to bytes: 1024 becomes 1073741824. The cast comes first, so the shift is done in
    // std::size_t; parse_options stops at 2^30 MiB, which gives 2^50 bytes.
    setup.memory_limit = static_cast<std::size_t>(options.lua_memory) << 20;
    setup.time_limit = options.time_limit;
    setup.time_guard = time_guard;
    if (!options.trust)
        setup.sandbox = options.sandbox;
    return setup;
}

// The bindings keep addresses of this object's members and of the world's objects passed in, so
// those must outlive the level, and the level must stay where it was built.
CLevel::CLevel(const SLevelSetup& setup, CBack& background, CBoomBox& sound, SPlayState& play,
               CMarkBook& marks, IGameServices* game)
    : particles(setup.seed) {
    bindings.game = game;
    bindings.sheets = &sheets;
    bindings.sprites = &sprites;
    bindings.bullets = &bullets;
    bindings.lasers = &lasers;
    bindings.patterns = &patterns;
    bindings.particles = &particles;
    bindings.background = &background;
    bindings.sound = &sound;
    bindings.play = &play;
    bindings.marks = &marks;
    bindings.threads = &threads;
    if (setup.sandbox.limited)
        script.limit_to_data_set(setup.sandbox);
    script.set_debug(setup.debug);
    script.set_memory_limit(setup.memory_limit);
    script.set_time_limit(setup.time_limit);
    if (setup.time_guard)
        script.set_time_guard(*setup.time_guard);
    script.seed_random(setup.seed);
    bind::register_all(script.get_state(), &bindings);
}

void CLevel::start_game() {
    // Built before the bindings take its address; a new hero needs that pointer set again.
    hero = std::make_unique<CHero>(sprites, "kel_2.png");
    bindings.hero = hero.get();
    bindings.started = true;
    bindings.marks->begin_game();
}
