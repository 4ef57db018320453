// The report of a run (--report FILE): one JSON object written at exit, and
// the digest of the world's state that tells two runs apart.
#pragma once

#include <string>

class CLevel;
struct SOptions;
struct SRunTotals;

// A hex digest of the world that scripts and play can change: identifier,
// position and shown frame of every live sprite, every live bullet with its
// sprite, the hero's position, the number of live script threads and how
// many numbers the scripts have drawn. Particles, labels, the ground and
// sound are not in it. Equal worlds give equal digests.
std::string state_hash(const CLevel& level);

// The report: frames, grazes, hits, peak_bullets, script_errors, time_stops, level_done,
// threads, lua_kib, state_hash, ms_per_frame, restarts, seed, interrupted, god,
// when it was asked for hash_trail, then the stage and difficulty being
// played at the end (stage 0: the title) and stage_runs: every stage played
// or watched to its end, with why it ended and on which screen, its frames
// and final state_hash; marks, the scripts' engine_mark names with the step
// of the game that first made each; per_mark, the hits, grazes and peak of
// bullets of the steps under each mark (stage_figures.h); warnings,
// how many mistakes the run carried on past, and warning_lines, the first
// of them with their places; born_off_field, the bullets and lasers made
// beyond the field's margin that left it at their first move; last fatal,
// the message of the fatal error that ended the run, or null. For a run
// that has taken seconds of wall time.
std::string report_json(const SRunTotals& totals, const CLevel& level, double seconds);
// The report of a run that a fatal error ended before its game was built.
std::string fatal_report_json(const std::string& message);
// A JSON string holding text that decodes as UTF-8 whatever text holds:
// valid UTF-8 as it is, quotes, backslashes and control bytes escaped, and
// each byte that is not part of valid UTF-8 as \u00XX with its value.
std::string json_string(const std::string& text);

// Writes text and a line end to path, whole (base/new_file.h); false with
// error naming the file when it cannot be written.
bool write_report(const std::string& path, const std::string& text, std::string& error);

// At the end of a run: writes the report of --report and the picture of
// --report-plot (report_plot.h), those asked for; what cannot be written
// is said on standard error.
void write_run_files(const SOptions& options, const std::string& report, const SRunTotals& totals);
