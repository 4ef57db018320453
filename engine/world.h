// CWorld is the running game: every subsystem, built in main from the
// command line (and by the tests and benchmarks through the same
// constructor), in the order the frame needs them, and torn down in
// reverse. It is the one owner of the world; nothing else holds the
// subsystems, and each receives what it uses as a parameter.
//
// Built in this order: the options; the kept settings and scores; the run's
// input (seed, recording or
// replay: a bad file ends the process before anything starts); SDL and the
// signal handlers; the window (opened later); the state of play; the ground;
// the level (sheets, sprites, particles, bullets, script host); the engine,
// whose start-up runs "init" and "hero", opens the window and uploads the
// textures; the sound box last, so audio closes first, while SDL still runs.
#pragma once

#include <memory>

#include "audio/boom_box.h"
#include "engine/engine.h"
#include "engine/level.h"
#include "engine/options.h"
#include "engine/platform.h"
#include "engine/run_input.h"
#include "engine/scores.h"
#include "engine/settings.h"
#include "engine/window.h"
#include "gameplay/play_state.h"
#include "graphics/background.h"
#include "script/time_guard.h"

// The player's kept files: the settings, read before the window opens, and
// the high scores. Headless runs keep nothing: they start from the defaults
// and write no file, so authors' and CI's runs never depend on, or change,
// what a player kept.
struct SKept {
    explicit SKept(const SOptions& options);
    bool enabled = false;
    std::string config_folder;
    std::string data_folder;
    SSettings settings;
    CScoreTable scores;
};

class CWorld {
  public:
    explicit CWorld(const SOptions& options);
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // Plays the game: the main loop; returns the process's exit status.
    int run() { return engine.loop(); }

    const SOptions options;
    SKept kept;
    CRunInput input;
    CPlatform platform;
    CWindow window;
    // Numbers the slices of script code and keeps the time guard's stops,
    // across levels.
    CTimeGuard time_guard;
    SPlayState play;
    CBack background;
    // Replaced whole by a restart.
    std::unique_ptr<CLevel> level;
    CEngine engine;
    CBoomBox sound;
};
