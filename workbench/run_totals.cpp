// The totals of a run and its report (run_totals.h).
#include "workbench/run_totals.h"

#include "base/log.h"
#include "base/shown_text.h"
#include "gameplay/mark_book.h"
#include "script/script.h"
#include "session/level.h"
#include "workbench/report.h"

#include <algorithm>

// The count is added in full, though lines may be fewer, repeated or past the limit.
void SRunTotals::add_warnings(long long count, const std::vector<std::string>& lines) {
    warning_count += count;
    for (const std::string& whole : lines) {
        // Shortened before the comparison, as the kept lines are: two long lines that differ only
        // past the limit count as the same.
        const std::string line = shortened(whole, CScript::KEPT_LINE_LIMIT);
        if (warnings.size() < CScript::KEPT_WARNINGS &&
            std::find(warnings.begin(), warnings.end(), line) == warnings.end())
            warnings.push_back(line);
    }
}

void SRunTotals::add_hash(long long step, const std::string& digest) {
    if (hash_trail.size() < HASH_TRAIL_LIMIT) {
        hash_trail.emplace_back(step, digest);
    } else if (!hash_trail_cut) {
        // Set at the first digest left out, so the warning is made and counted once, however many
        // follow.
        hash_trail_cut = true;
        add_warnings(1, {"hash_trail: a report keeps " + std::to_string(HASH_TRAIL_LIMIT) +
                         " digests at most; those from step " + std::to_string(step) +
                         " on are left out"});
    }
}

void SRunTotals::add_stage_run(const SStageRun& run) {
    if (stage_runs.size() < STAGE_RUN_LIMIT) {
        stage_runs.push_back(run);
    } else if (!stage_runs_cut) {
        stage_runs_cut = true;
        add_warnings(1, {"stage_runs: a report keeps " + std::to_string(STAGE_RUN_LIMIT) +
                         " stage runs at most; later ones are left out"});
    }
}

// run is a copy, so the caller's stays without the digest. The level must still be as the stage
// left it.
void SRunTotals::end_stage_run(SStageRun run, const CLevel& level) {
    run.state_hash = state_hash(level);
    add_stage_run(run);
}

void SRunTotals::count_step(const CLevel& level, long long hash_every, int stage,
                            const std::string& mark) {
    // Counted first, so the run's first step is 1, and with hash_every 60 the trail has steps 60,
    // 120 and so on.
    ++frames;
    const size_t alive = level.bullets.count() + level.lasers.count();
    peak_bullets = std::max(peak_bullets, alive);
    // Hits and grazes go in as totals of the run so far: those of finished levels, which add_level
    // put in, and those of this level.
    figures.step_ended(frames, stage, mark, alive,
                       hits + level.bullets.get_hits() + level.lasers.get_hits(),
                       grazes + level.bullets.get_grazes() + level.lasers.get_grazes());
    // The first test also keeps 0 from the remainder, which would be undefined.
    if (hash_every > 0 && frames % hash_every == 0)
        add_hash(frames, state_hash(level));
}

std::vector<std::string> SRunTotals::take_marks(CMarkBook& book, int step, bool debug) {
    for (const std::string& name : book.take_new())
        marks.emplace_back(step, name);
    std::vector<std::string> names = book.take_new_in_game();
    if (debug)
        for (const std::string& name : names)
            game::log_line("mark: " + name + " at step " + std::to_string(step));
    return names;
}

// To be called once for a level, when its counting is over; a second call, or count_step on the
// same level afterwards, would count its hits and grazes twice.
void SRunTotals::add_level(const CLevel& level) {
    grazes += level.bullets.get_grazes() + level.lasers.get_grazes();
    hits += level.bullets.get_hits() + level.lasers.get_hits();
    script_errors += level.script.get_error_count();
    born_off_field += level.bullets.off_field().count() + level.lasers.off_field().count();
    add_warnings(level.script.get_warning_count(), level.script.get_warnings());
}

// Works on a copy, so the level's counts do not enter the run's own totals, and a report can be
// made again while the run goes on.
std::string SRunTotals::report(const CLevel& level, long long stops, int now_stage,
                               int now_difficulty, double seconds) const {
    SRunTotals now = *this;
    now.add_level(level);
    now.time_stops = stops;
    now.stage = now_stage;
    now.difficulty = now_difficulty;
    return report_json(now, level, seconds);
}
