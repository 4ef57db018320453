// The input of a run besides the devices: its seed, and the controller
// states of its steps when they come from a recording (--replay) or go into
// one (--record) and, for a saved replay, the stage's own recording
// (input/recording.h). Every run has a seed: given (--seed), the one a replayed
// recording holds, or one taken from the clock (and written into a
// recording); the level's streams of randomness start from it. Every
// recording names the data set it was made with and carries its digest
// (resources/data_identity.h); one made with another data set, or another
// version of this one, is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/controller.h"
#include "input/recording.h"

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
    bool is_replaying() const { return replay != nullptr; }
    // The header of the recording being replayed (only while replaying).
    const SRecordingInfo& replay_info() const { return replay->get_info(); }
    // Whether the steps come from a recording: replaying, and not past the
    // recording's end (the steps there have nothing recorded to follow).
    bool follows_recording() const { return replay && !replay->past_its_end(); }
    // Whether a replay has played its last step.
    bool replay_finished() const { return replay && replay->finished(); }

    // The controller state of this step and whether the level restarts
    // after it: from the recording while replaying (past its end, nothing
    // held), else the live state and restart as given. Written to the
    // recording when recording.
    SControllerState step(const SControllerState& live, bool& restart);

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
    void stop_replay() { replay.reset(); }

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
    // Every record goes to each sink: the stage's recording and the file of
    // --record, if there is one.
    CStageRecording stage_record;
    std::unique_ptr<CInputRecorder> recorder;
    std::vector<IRecordingSink*> sinks;
    std::unique_ptr<CInputReplay> replay;
};
