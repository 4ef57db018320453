// The bulletml_ functions: loading BulletML files of the data set, running
// them from a point or a sprite with a bullet prototype, stopping runners,
// asking whether they have finished, and the rank of $rank.
#include "bind/bind.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/pattern_manager.h"
#include "graphics/sprite_manager.h"
#include "resources/data_stream.h"
#include "script/script.h"

#include <string>

namespace bind {

namespace {

// A pattern file that does not load is told always, not only with --debug
// (a misspelt label would otherwise leave a stage without its patterns and
// say nothing), and the stage goes on: the name gets a pattern that fires
// nothing, so the script's runs of it start, finish at once and raise
// nothing. Only when not even that can be loaded (the patterns' limit) is
// it an error.
void bulletml_load(CCall& call) {
    CPatternManager& patterns = *call.bound.patterns;
    const std::string file = call.text(0);
    int id = patterns.find_pattern(file);
    if (id >= 0) {
        call.results.integer(id);
        return;
    }
    std::string bytes, error;
    const EDataRead read =
        read_data_file(data_path(file).c_str(), bulletml::CPattern::FILE_LIMIT, bytes);
    if (read != DATA_READ)
        error = read == DATA_MISSING ? "could not open the file" : "the file is larger than 1 MiB";
    else
        id = patterns.load(file, bytes, error);
    if (id < 0) {
        std::string none;
        id = patterns.load(file, "<bulletml><action label=\"top\"/></bulletml>", none);
        if (id < 0)
            throw CScriptError("bulletml_load: " + file + ": " + error);
        if (CScript* host = CScript::host_of(call.state))
            host->warn_always(call.state, "bulletml_load: " + file + ": " + error +
                                              "; its pattern fires nothing");
    }
    call.results.integer(id);
}

// The patterns of a run, its pattern and prototype checked ("incorrect
// pattern", "incorrect proto"), the prototype's sheet loaded (or the game
// ends, as for bullets).
CPatternManager& runnable(CCall& call) {
    CPatternManager& patterns = *call.bound.patterns;
    const int pattern = call.integer(0);
    if (pattern < 0 || static_cast<std::size_t>(pattern) >= patterns.pattern_count())
        throw CScriptError("incorrect pattern");
    const SEnBulletProto* prototype =
        call.bound.bullets->get_proto(static_cast<unsigned>(call.integer(1)));
    if (!prototype)
        incorrect_proto(call, call.integer(1));
    require_sheet(call.state, prototype->sheet.c_str());
    return patterns;
}

// The runner's number, or why there is none.
void started(CCall& call, unsigned runner) {
    if (runner == 0)
        throw CScriptError(std::string(call.function.name) + ": " +
                           std::to_string(CPatternManager::MAX_RUNNERS) +
                           " runners play already; stop one first");
    call.results.integer(runner);
}

void bulletml_run(CCall& call) {
    CPatternManager& patterns = runnable(call);
    started(call, patterns.run(call.integer(0), static_cast<unsigned>(call.integer(1)),
                               call.number(2), call.number(3)));
}

void bulletml_run_sprite(CCall& call) {
    CPatternManager& patterns = runnable(call);
    const SHandle emitter = call.bound.sprites->handle_of(static_cast<unsigned>(call.integer(2)));
    started(call,
            patterns.run_from(call.integer(0), static_cast<unsigned>(call.integer(1)), emitter));
}

void bulletml_stop(CCall& call) {
    call.bound.patterns->stop(static_cast<unsigned>(call.integer(0)));
}

void bulletml_finished(CCall& call) {
    call.results.boolean(call.bound.patterns->finished(static_cast<unsigned>(call.integer(0))));
}

void bulletml_set_rank(CCall& call) {
    call.bound.patterns->set_rank(call.number(0));
}

constexpr SArgumentSpec PATTERN{"pattern", ARGUMENT_INTEGER, "pattern, from bulletml_load"};
constexpr SArgumentSpec RUNNER{"runner", ARGUMENT_INTEGER, "runner"};

const SScriptFunction ROWS[] = {
    {"bulletml_load",
     bulletml_load,
     {{"file", ARGUMENT_STRING, "a BulletML file of the data set, e.g. \"boss_seeds.xml\"", false,
       DATA_FILE}},
     false,
     "pattern: integer",
     "Loads a BulletML file (once per name); its pattern number."},
    {"bulletml_run",
     bulletml_run,
     {PATTERN, PROTO, {"x", ARGUMENT_NUMBER, "pixels"}, {"y", ARGUMENT_NUMBER, "pixels"}},
     true,
     "runner: integer",
     "Plays the pattern's top actions from the point, firing bullets of the prototype."},
    {"bulletml_run_sprite",
     bulletml_run_sprite,
     {PATTERN, PROTO, {"sprite", ARGUMENT_INTEGER, "sprite"}},
     true,
     "runner: integer",
     "Plays the pattern from the sprite, until the sprite is gone."},
    {"bulletml_stop", bulletml_stop, {RUNNER}, true, "", "The runner's emitter fires no more."},
    {"bulletml_finished",
     bulletml_finished,
     {RUNNER},
     true,
     "finished: boolean",
     "Whether the runner has ended (true for a number that names none)."},
    {"bulletml_set_rank",
     bulletml_set_rank,
     {{"rank", ARGUMENT_NUMBER, "0 to 1"}},
     false,
     "",
     "The $rank of every pattern from the next pattern pass on."},
};

} // namespace

STable bulletml_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
