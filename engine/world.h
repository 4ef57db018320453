// CWorld is the running game: every subsystem, built in main from the
// command line (and by the tests and benchmarks through the same
// constructor), in the order the frame needs them, and torn down in
// reverse. It is the one owner of the world; nothing else holds the
// subsystems, and each receives what it uses as a parameter.
//
// Built in this order: the options; the kept settings and scores; the run's
// input (seed, recording or replay: a bad file is a fatal error before
// anything starts); SDL and the signal handlers; the window (opened later);
// the time guard; the state of play; the marks; the ground; the sound box;
// the game session; the workbench (the author's tools around the step); the
// level (sheets, sprites, particles, bullets, script host),
// whose bindings reach all of these before any script runs; the engine,
// whose start-up runs "init" and "hero", opens the window and uploads the
// textures. Torn down in reverse: the sound box closes audio after the
// level's sounds are gone and while SDL still runs.
#pragma once

#include <memory>

#include "audio/boom_box.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "gameplay/mark_book.h"
#include "gameplay/play_state.h"
#include "graphics/background.h"
#include "graphics/window.h"
#include "script/time_guard.h"
#include "session/game_session.h"
#include "session/kept.h"
#include "session/level.h"
#include "session/options.h"
#include "session/run_input.h"
#include "workbench/workbench.h"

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
    // The names the scripts marked parts of the stages with, across levels.
    CMarkBook marks;
    CBack background;
    CBoomBox sound;
    CGameSession session;
    CWorkbench workbench;
    // Replaced whole by a restart.
    std::unique_ptr<CLevel> level;
    CEngine engine;
};
