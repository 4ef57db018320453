// The game world: nine objects reached through global pointers, each
// declared beside its subsystem (game::ssmanager in
// graphics/sprite_sheet_manager.h, game::engine in engine/engine.h, ...) and
// all defined in engine/world.cpp, which alone builds and destroys them.
//
// Eight of them are created during static initialisation of the game
// executable (engine/world_create.cpp), in the order of create_world below;
// the hero is made by CEngine::new_game. SDL_main runs the main loop and
// then destroys the world in the reverse order. Every pointer is null until
// it is set.
#pragma once

struct SOptions;
namespace game {

// Builds the world in its fixed order: sheet manager, sprite manager, script
// host, engine (opens the window, or none headless, and runs "init" and
// "hero"), background storage, bullet manager, particle manager, sound box
// (silent headless). The game, the headless runner, the tests and the
// benchmarks all build their worlds here.
void create_world(const SOptions& options);
void create_world();

// For a restart: destroys what belongs to the level (sounds, particles,
// bullets, script host, sprites, sheets and their textures) and builds it
// again in the same order; the engine, the background storage and the sound
// box stay. The caller has deleted the hero and runs the start-up scripts.
void rebuild_level_world();

// Destroys what create_world built, sound box first and sheet manager last,
// each only if its pointer is set. The pointers keep their old values.
void destroy_world();

// For tests and benchmarks that build a world of their own: destroys what is
// set, like destroy_world (a hero without an engine too), and sets every
// pointer back to null so another world can be built.
void release_world();

} // namespace game

// The entry function: runs the engine's main loop, then destroys the world.
// Ignores its arguments and returns 0.
extern "C" int SDL_main(int argc, char* argv[]);
