// The input of a run besides the devices: its seed, and the controller
// states of its steps when they come from a recording (--replay) or go into
// one (--record). Every run has a seed: given (--seed), the one a replayed
// recording holds, or one taken from the clock (and written into a
// recording); the level's streams of randomness start from it.
#pragma once

#include <cstdint>
#include <memory>

#include "input/controller.h"
#include "input/recording.h"

struct SOptions;

class CRunInput {
  public:
    // Opens the recording to replay and the one to write; a file that
    // cannot be read or written, or is no recording, ends the process with
    // a line and exit status 1. A replay whose last step is torn warns.
    explicit CRunInput(const SOptions& options);
    ~CRunInput();
    CRunInput(const CRunInput&) = delete;
    CRunInput& operator=(const CRunInput&) = delete;

    std::uint32_t get_seed() const { return seed; }
    bool is_replaying() const { return replay != nullptr; }
    // Whether a replay has played its last step.
    bool replay_finished() const { return replay && replay->finished(); }

    // The controller state of this step and whether the level restarts
    // after it: from the recording while replaying (past its end, nothing
    // held), else the live state and restart as given. Written to the
    // recording when recording.
    SControllerState step(const SControllerState& live, bool& restart);

    // Closes the recording; false when something could not be written.
    bool close();

  private:
    std::uint32_t seed = 0;
    std::unique_ptr<CInputRecorder> recorder;
    std::unique_ptr<CInputReplay> replay;
};
