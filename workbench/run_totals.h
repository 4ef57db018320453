// What a run did, as its report (workbench/report.h) tells it: the totals the
// engine keeps across levels and restarts, and the stages played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "workbench/stage_figures.h"

class CLevel;
class CMarkBook;

// A stage played from its start to where it ended (a stage start, the
// title, a restart, the end of the run): "played"; to where a replay of it
// was saved, the state at the end of that step: "saved"; a saved replay
// watched to its end: "watched". Why it ended: "game_over" or "cleared"
// when the stage itself ended, whatever came after; else what left it
// ("restart", "reload", "stage", "title", "watch", "quit", "saved") or
// ended the run ("frames", "escape", "interrupted", "fatal",
// "replay_end", "level_done", "still"); and the screen up then.
struct SStageRun {
    int stage = 0;
    int difficulty = 0;
    std::string how;
    int frames = 0; // frames of play of the game it ended in
    std::string state_hash;
    std::string end;
    std::string screen;
};

// What a run did, for the report written at exit.
struct SRunTotals {
    long long frames = 0; // world steps run, restarts included
    long long grazes = 0;
    long long hits = 0;
    size_t peak_bullets = 0;
    long long script_errors = 0;
    // Slices the time guard stopped (in a replay: where its recording
    // says, and any of its own).
    long long time_stops = 0;
    int restarts = 0;
    std::uint32_t seed = 0;
    bool god = false; // the ship could not be hit (--god, or the replay's)
    // The state_hash after every Nth step (--hash-every N): where two runs
    // part; the first HASH_TRAIL_LIMIT of them.
    std::vector<std::pair<long long, std::string>> hash_trail;
    static constexpr std::size_t HASH_TRAIL_LIMIT = 100000;
    // The signal that ended the run (SIGINT, SIGTERM), or 0.
    int interrupted_by = 0;
    int stage = 0; // at the end of the run
    int difficulty = 0;
    // The stages played or watched to their end, the first
    // STAGE_RUN_LIMIT of them.
    std::vector<SStageRun> stage_runs;
    static constexpr std::size_t STAGE_RUN_LIMIT = 10000;
    // The message of the fatal error that ended the run, or "".
    std::string fatal;
    // Mistakes the run carried on past (the scripts' and the data set's),
    // and the first few of them, each after its place.
    long long warning_count = 0;
    std::vector<std::string> warnings;
    // Bullets and lasers made beyond the field's margin that left it at
    // their first move (gameplay/off_field_births.h).
    long long born_off_field = 0;
    // Whether a digest of the trail or a stage run was left out (one
    // warning says so).
    bool hash_trail_cut = false;
    bool stage_runs_cut = false;
    // The marks the scripts made (engine_mark), each name with the step of
    // its game (from its stage's start) that first made it (at most
    // CMarkBook::LIMIT).
    std::vector<std::pair<long long, std::string>> marks;
    // Hits, grazes and bullets alive per mark and over the run.
    CStageFigures figures;
    // Adds the count and the different lines, up to CScript::KEPT_WARNINGS.
    void add_warnings(long long count, const std::vector<std::string>& lines);
    // Keep a digest of the trail, and a stage run, up to their limits; the
    // first one left out is a warning.
    void add_hash(long long step, const std::string& digest);
    void add_stage_run(const SStageRun& run);
    // The stage played in the level ended: the run, with the level's
    // state_hash.
    void end_stage_run(SStageRun run, const CLevel& level);
    // A step of the level, of the stage played, ended under the mark the
    // scripts made last ("" before any): counted, its bullets and lasers
    // against the peak, into the figures, and its digest in the trail every
    // hash_every steps (0: none).
    void count_step(const CLevel& level, long long hash_every, int stage, const std::string& mark);
    // Takes the names the step (the game's step-th) marked: those first made
    // in the run into the marks, those first made in the game told with
    // debug (and returned), as a restart plays the marks of its stage again.
    std::vector<std::string> take_marks(CMarkBook& book, int step, bool debug);
    // Adds the counts of the level's bullets and script host, which a
    // restart replaces.
    void add_level(const CLevel& level);
    // The report of the run so far (report.h): these totals with the
    // level's counts, the time guard's stops and the stage played now,
    // after seconds of wall time.
    std::string report(const CLevel& level, long long time_stops, int stage, int difficulty,
                       double seconds) const;
};
