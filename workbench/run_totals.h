// What a run did, as its report (workbench/report.h) tells it: the totals the
// engine keeps across levels and restarts, and the stages played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A stage played from its start to where it ended (a stage start, the
// title, a restart, the end of the run): "played"; to where a replay of it
// was saved, the state at the end of that step: "saved"; a saved replay
// watched to its end: "watched".
struct SStageRun {
    int stage = 0;
    int difficulty = 0;
    std::string how;
    int frames = 0; // frames of play of the game it ended in
    std::string state_hash;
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
    // The state_hash after every Nth step (--hash-every N): where two runs
    // part.
    std::vector<std::pair<long long, std::string>> hash_trail;
    // The signal that ended the run (SIGINT, SIGTERM), or 0.
    int interrupted_by = 0;
    int stage = 0; // at the end of the run
    int difficulty = 0;
    std::vector<SStageRun> stage_runs;
    // The message of the fatal error that ended the run, or "".
    std::string fatal;
    // Mistakes the run carried on past (the scripts' and the data set's),
    // and the first few of them, each after its place.
    long long warning_count = 0;
    std::vector<std::string> warnings;
    // The marks the scripts made (engine_mark), with the world step of each.
    std::vector<std::pair<long long, std::string>> marks;
    // Adds the count and the different lines, up to CScript::KEPT_WARNINGS.
    void add_warnings(long long count, const std::vector<std::string>& lines);
};
