// CRunInput: the run's seed, recording, replay and pilot (run_input.h).
#include "session/run_input.h"

#include "base/log.h"
#include "base/shown_text.h"
#include "gameplay/autopilot.h"
#include "resources/data_identity.h"
#include "script/time_guard.h"
#include "session/level.h"
#include "session/options.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace {

// An option that cannot be honoured is a fatal error, as a failed start
// is: one line on standard error, exit status 1.
[[noreturn]] void refuse(const std::string& message) {
    game::fatal(message);
}

// A seed for a run that was given none: the clock's seconds and
// nanoseconds.
std::uint32_t clock_seed() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(now.tv_sec) ^ static_cast<std::uint32_t>(now.tv_nsec);
}

} // namespace

static_assert(resources::DATA_DIGEST_SIZE == RECORDING_DIGEST_SIZE,
              "a recording's header holds the data set's whole digest");
static_assert(resources::DATA_NAME_LIMIT < RECORDING_NAME_SIZE,
              "a recording's header holds the data set's whole name");

CRunInput::CRunInput(const SOptions& options)
    : set_name(options.set_name.empty() ? resources::data_set_name() : options.set_name),
      sinks{&stage_record} {
    std::string error;
    bool seeded = options.seeded;
    seed = options.seed;

    if (!options.replay.empty()) {
        replay = std::make_unique<CInputReplay>();
        if (!replay->open(options.replay, error) ||
            !fits_data_set(options.replay, replay->get_info(), error))
            refuse("Could not replay: " + error);
        if (!error.empty())
            game::log_line("warning: " + error);
        if (!seeded) {
            seeded = true;
            seed = replay->get_seed();
        }
        stage = static_cast<int>(replay->get_info().stage);
        difficulty = static_cast<int>(replay->get_info().difficulty);
        practice = replay->get_info().practice;
        start_mark = replay->get_info().start_mark;
        god = replay->get_info().god;
    }
    // As the stage and difficulty given win over a recording's, so does
    // --god (the replay then parts from a recording made without it).
    god = god || options.god;
    // A stage named on the command line is played alone, from its start.
    if (options.stage > 0) {
        stage = options.stage;
        practice = true;
        start_mark.clear();
    }
    if (options.difficulty > 0)
        difficulty = options.difficulty;
    if (!seeded)
        seed = clock_seed();
    if (options.autopilot)
        pilot = std::make_unique<CAutopilot>(seed);
    if (!options.record.empty()) {
        recorder = std::make_unique<CInputRecorder>();
        SRecordingInfo info;
        info.seed = seed;
        info.stage = static_cast<std::uint32_t>(stage > 0 ? stage : 1);
        info.difficulty = static_cast<std::uint32_t>(difficulty);
        info.practice = practice;
        info.start_mark = start_mark;
        info.god = is_god();
        stamp(info);
        if (!recorder->open(options.record, info, error))
            refuse("Could not record: " + error);
        sinks.push_back(recorder.get());
    }
}

CRunInput::~CRunInput() = default;

SControllerState CRunInput::step(const CLevel& level, const SControllerState& live, bool& restart) {
    SControllerState state = live;
    if (replay) {
        // Past the end of a recording (--frames asked for more) the
        // controller stands still with nothing held.
        bool recorded_restart = false;
        if (!replay->next(state, recorded_restart))
            state = SControllerState{0, 0, EDGE_NONE, EDGE_NONE, false};
        restart = recorded_restart;
    } else if (rerun && rerun_left > 0) {
        // The restart asked for in this step stays the live one: F5 again
        // while the stage plays itself back starts it again.
        bool recorded_restart = false;
        rerun->next(state, recorded_restart);
        --rerun_left;
    } else {
        if (rerun)
            end_rerun();
        // The pilot steers where the devices would, not while a restart
        // plays the stage's steps back.
        if (pilot && level.hero) {
            state = pilot->steer(*level.hero, level.bullets.bodies(), level.lasers);
            state.menu = live.menu;
        }
    }
    for (IRecordingSink* sink : sinks)
        sink->write(state, restart);
    return state;
}

const std::string& CRunInput::data_digest() const {
    if (!digested) {
        digest = resources::data_set_digest();
        digested = true;
    }
    return digest;
}

void CRunInput::stamp(SRecordingInfo& info) const {
    info.data_set = set_name;
    info.data_digest = data_digest();
}

void CRunInput::begin_stage(SRecordingInfo info) {
    stamp(info);
    stage_record.begin(info);
}

bool CRunInput::fits_data_set(const std::string& path, const SRecordingInfo& info,
                              std::string& error) const {
    if (info.data_set.empty() && info.data_digest.empty())
        return true;
    const std::string shown = "\"" + shown_name(info.data_set) + "\"";
    if (info.data_set != set_name) {
        error = path + " was recorded with the data set " + shown + "; this is \"" + set_name +
                "\": start vexal with " + shown + " to play it";
        return false;
    }
    if (info.data_digest != data_digest()) {
        error = path + " was recorded with another version of the data set " + shown +
                " (its scripts, patterns or sheet descriptions differ), where it plays "
                "differently";
        return false;
    }
    return true;
}

bool CRunInput::watch(const std::string& path, std::string& error) {
    auto opened = std::make_unique<CInputReplay>();
    if (!opened->open(path, error) || !fits_data_set(path, opened->get_info(), error))
        return false;
    replay = std::move(opened);
    watched = true;
    stage_record.clear();
    end_rerun();
    return true;
}

long long CRunInput::rerun_stage(long long steps, bool with_stops) {
    if (steps <= 0 || replay) {
        end_rerun();
        return 0;
    }
    if (rerun && rerun_left > 0) {
        // Started again before the stage had played itself back: the steps
        // the rerun plays are the stage's up to where it was, and more.
        rerun->rewind();
    } else {
        rerun = std::make_unique<CInputReplay>();
        std::string error;
        if (!rerun->read(stage_record.bytes(), "the stage's steps", error)) {
            end_rerun();
            return 0;
        }
    }
    rerun_left = std::min<long long>(steps, static_cast<long long>(rerun->steps()));
    rerun_stops = with_stops;
    return rerun_left;
}

const std::vector<SGuardStop>& CRunInput::step_stops() const {
    static const std::vector<SGuardStop> none;
    if (replay)
        return replay->step_stops();
    return rerun && rerun_stops ? rerun->step_stops() : none;
}

const std::vector<SGuardStop>& CRunInput::build_stops() const {
    static const std::vector<SGuardStop> none;
    if (!replay)
        return rerun && rerun_stops && rerun->steps_taken() == 0 ? rerun->start_stops() : none;
    return replay->steps_taken() == 0 ? replay->start_stops() : replay->after_step_stops();
}

bool CRunInput::menu_pass(SMenuPass& pass) {
    // A replay's passes are the recorded run's, kept there already.
    if (replay)
        return replay->next_menu_pass(pass);
    for (IRecordingSink* sink : sinks)
        sink->write_menu_pass(pass);
    return true;
}

void CRunInput::note_stage_end(long long score) {
    for (IRecordingSink* sink : sinks)
        sink->write_stage_end(score);
}

void CRunInput::keep_stops(const std::vector<SGuardStop>& stops, EGuardPhase phase) {
    for (const SGuardStop& stop : stops)
        for (IRecordingSink* sink : sinks)
            sink->write_stop(stop, phase);
}

void CRunInput::begin_interval(CTimeGuard& guard, EGuardPhase phase) const {
    guard.set_replaying(follows_recording());
    guard.begin_interval(phase == GUARD_IN_STEP ? step_stops() : build_stops());
}

std::string CRunInput::keep_guard_stops(CTimeGuard& guard, EGuardPhase phase, int frame) {
    keep_stops(guard.take_stops(), phase);
    // Told once, with --debug or without: what follows is no longer the
    // recorded run, whatever the replay shows.
    if (!guard.take_parting())
        return "";
    const std::string line =
        "the replay has parted from its recording at frame " + std::to_string(frame) +
        " (its time guard's stops are not the recorded run's); from here on every slice runs "
        "under the time limit alone";
    game::log_line("warning: " + line);
    return line;
}

bool CRunInput::close() {
    return !recorder || recorder->close();
}
