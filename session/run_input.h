// The input of a run besides the devices: its seed, and the controller
// states of its steps when they come from a recording (--replay) or from
// the pilot of --autopilot (gameplay/autopilot.h), or go into one
// (--record) and, for a saved replay and a restart where the author
// works, the stage's own recording (input/recording.h). Every run has a
// seed: given (--seed), the one a replayed recording holds, or one taken
// from the clock (and written into a recording); the level's streams of
// randomness start from it. A restart where the author works plays the
// stage again with its own steps so far (rerun_stage): those stand in for
// the devices, and go into the recordings as the run's steps, as any
// other input does. Every recording names the data set it was made with
// and carries its digest (resources/data_identity.h); one made with
// another data set, or another version of this one, is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/controller.h"
#include "input/recording.h"

class CAutopilot;
class CLevel;
class CTimeGuard;
struct SOptions;

class CRunInput {
  public:
    // Opens the recording to replay and the one to write; a file that
    // cannot be read or written, is no recording or was made with another
    // data set is a fatal error (base/log.h). A replay whose last step is
    // torn warns.
    explicit CRunInput(const SOptions& options);
    ~CRunInput();
    CRunInput(const CRunInput&) = delete;
    CRunInput& operator=(const CRunInput&) = delete;

    std::uint32_t get_seed() const { return seed; }
    // The stage and difficulty the run starts with: as the options say,
    // else as the replayed recording says, else stage 1 at normal; stage 0
    // when neither option nor recording names one (the title may come
    // first).
    int get_stage() const { return stage; }
    int get_difficulty() const { return difficulty; }
    // Whether the run starts as practice (the stage alone: --stage, or a
    // replayed recording that says so) or as the main game, and the mark a
    // replayed practice started from ("" for the stage's start).
    bool is_practice() const { return practice; }
    const std::string& get_start_mark() const { return start_mark; }
    // Whether the ship cannot be hit: --god, or --replay's recording says
    // so; while a saved replay is watched, as its recording says.
    bool is_god() const { return watched ? replay->get_info().god : god; }
    bool is_replaying() const { return replay != nullptr; }
    // The header of the recording being replayed (only while replaying).
    const SRecordingInfo& replay_info() const { return replay->get_info(); }
    // Whether the steps come from a recording and follow its stops of the
    // time guard: replaying, and not past the recording's end (the steps
    // there have nothing recorded to follow), or rerunning a stage's steps
    // that keep their stops.
    bool follows_recording() const {
        return (replay && !replay->past_its_end()) || (rerun && rerun_stops);
    }
    // Whether a replay has played its last step.
    bool replay_finished() const { return replay && replay->finished(); }

    // The controller state of this step of the level and whether the level
    // restarts after it: from the recording while replaying (past its end,
    // nothing held), from the stage's steps while rerunning them; else,
    // with --autopilot, the pilot's for the level as it stands, with the
    // live menu key; else the live state; restart as given but while
    // replaying. Written to the recording when recording.
    SControllerState step(const CLevel& level, const SControllerState& live, bool& restart);

    // The next level built plays its first steps from the stage's steps
    // so far, at most `steps` of them (or, while a rerun has not played
    // all its steps yet, from the steps it plays): the restart of a stage
    // where the author works. with_stops: they keep the stops of the time
    // guard the run made (the same scripts). Returns how many steps will be
    // played so (0: none, the rerun ended).
    long long rerun_stage(long long steps, bool with_stops);
    // Ends a rerun: the devices play from the next step.
    void end_rerun() {
        rerun.reset();
        rerun_left = -1;
    }

    // Closes the recording; false when something could not be written.
    bool close();

    // Keeps the steps of the stage that starts now in memory, for a saved
    // replay; every build of a level starts them afresh. The header names
    // the data set played.
    void begin_stage(SRecordingInfo info);
    // The stage's recording so far: header and steps, as a file holds them;
    // empty when no stage is being kept.
    const std::vector<unsigned char>& stage_recording() const { return stage_record.bytes(); }
    // Plays a saved replay from now on in place of the devices; false with
    // error set when it cannot be read, comes from another version or was
    // made with another data set.
    bool watch(const std::string& path, std::string& error);
    // Whether a recording read from path plays with the data set played
    // here: it names this one with this digest, or names none (a tool's
    // recording). false with error set saying which data set it needs.
    bool fits_data_set(const std::string& path, const SRecordingInfo& info,
                       std::string& error) const;
    // The name of the data set played, as recordings carry it.
    const std::string& data_set_name() const { return set_name; }
    // Ends a replay that watch started (or --replay's) early.
    void stop_replay() {
        replay.reset();
        watched = false;
    }

    // While replaying, the recorded run's stops of the time guard: in the
    // step last taken, and in the start-up of the level built after it (or,
    // before any step, of the first level). Empty otherwise.
    const std::vector<SGuardStop>& step_stops() const;
    const std::vector<SGuardStop>& build_stops() const;
    // A pass of a screen under which the world stands still: the live one,
    // written to the recording; while replaying, the recorded run's next
    // one instead (false when it took no more there). Saved replays end at
    // the stage's end and keep none.
    bool menu_pass(SMenuPass& pass);
    // The stage ended with the score: noted in the stage's steps, for the
    // replay chooser.
    void note_stage_end(long long score);
    // Writes stops of the time guard into the recording and the stage's.
    void keep_stops(const std::vector<SGuardStop>& stops, EGuardPhase phase);
    // A step (GUARD_IN_STEP, after step) or a level's start-up begins an
    // interval of the time guard, with the stops the recording followed
    // holds for it.
    void begin_interval(CTimeGuard& guard, EGuardPhase phase) const;
    // The stops the guard made in the interval go into the recordings;
    // once a replay has parted from its recording's stops, tells it at the
    // frame on standard error and returns the line (else "").
    std::string keep_guard_stops(CTimeGuard& guard, EGuardPhase phase, int frame);

  private:
    // The data set's name and digest, written into every header.
    void stamp(SRecordingInfo& info) const;
    // Taken on first use: a run that keeps no recording never reads the
    // whole data set for it.
    const std::string& data_digest() const;

    std::string set_name;
    mutable std::string digest;
    mutable bool digested = false;
    std::uint32_t seed = 0;
    int stage = 0;
    int difficulty = 2;
    bool practice = false;
    std::string start_mark;
    bool god = false;
    bool watched = false; // the replay is one that watch started
    // Every record goes to each sink: the stage's recording and the file of
    // --record, if there is one.
    CStageRecording stage_record;
    std::unique_ptr<CInputRecorder> recorder;
    std::vector<IRecordingSink*> sinks;
    std::unique_ptr<CInputReplay> replay;
    // The stage's steps a restart plays again, how many of them are left
    // (-1 once the last one's stops are past: the devices play), and
    // whether their stops are followed.
    std::unique_ptr<CInputReplay> rerun;
    long long rerun_left = -1;
    bool rerun_stops = false;
    std::unique_ptr<CAutopilot> pilot;
};
