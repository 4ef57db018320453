// CLevel owns everything a level creates and a restart throws away: the
// sprite sheets, the sprites, the particles, the enemy bullets with their
// prototypes, the lasers, the script host and its threads, the two streams of
// randomness (the scripts' and the effects'), the hero, and what the script
// functions reach. A restart replaces the whole object.
//
// Members are built in the order given and torn down in reverse: the
// script host goes before the objects its functions reach, the sheets last
// (with their textures, while the window lives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bind/bind.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "gameplay/laser_manager.h"
#include "gameplay/pattern_manager.h"
#include "graphics/particle_manager.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_sheet_manager.h"
#include "script/library_limits.h"
#include "script/script.h"
#include "script/script_threads.h"

class CBack;
class CBoomBox;
class IGameServices;
struct SOptions;
struct SPlayState;
class CMarkBook;

// How a level is set up: its seed, its host's diagnostics, memory and time
// limit, the guard that numbers its slices (the engine's, which outlives
// levels; null for the host's own), and whether its scripts run sandboxed.
struct SLevelSetup {
    std::uint32_t seed = 0;
    bool debug = false;
    std::size_t memory_limit = CScript::DEFAULT_MEMORY_LIMIT;
    double time_limit = CScript::SLICE_TIME_LIMIT;
    CTimeGuard* time_guard = nullptr;
    script::SSandbox sandbox;

    // What the options say, with the run's seed and guard.
    static SLevelSetup of(const SOptions& options, std::uint32_t seed,
                          CTimeGuard* time_guard = nullptr);
};

class CLevel {
  public:
    // The script functions of the level reach its own objects and these of
    // the world.
    CLevel(const SLevelSetup& setup, CBack& background, CBoomBox& sound, SPlayState& play,
           CMarkBook& marks, IGameServices* game = nullptr);
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;

    // Starts the game in this level: the hero appears (sheet "kel_2.png"),
    // the script functions that need the game work from now on, and the
    // marks made are the new game's.
    void start_game();

    CSpriteSheetManager sheets;
    CSpriteManager sprites{sheets};
    CParticleManager particles;
    CEnemyBulletManager bullets{sheets, particles};
    CLaserManager lasers{sprites, particles};
    CPatternManager patterns{sprites, bullets};
    SBindings bindings;
    CScript script;
    CScriptThreads threads{script};
    std::unique_ptr<CHero> hero;
};
