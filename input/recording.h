// Recordings of play: the controller state of every world step, so a run
// can be replayed exactly, in a window or headless.
//
// File format (all numbers little-endian):
//   bytes 0..7   "VEXALREC"
//   bytes 8..11  format version, unsigned 32-bit: 1
//   bytes 12..15 the seed of the random generator, unsigned 32-bit
//   then one record of 11 bytes per world step, in order:
//     angle  32-bit IEEE float, radians (as the controller reports it)
//     speed  32-bit IEEE float, 0 to about 1
//     focus  signed byte: 2 just pressed, 1 held, -1 just released, 0 not held
//     fire   signed byte, the same for fire
//     extra  byte: 1 while the extra button is held, else 0
// A file whose header, length or records do not fit this is refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/controller.h"

class CInputRecorder {
  public:
    CInputRecorder() = default;
    ~CInputRecorder();
    CInputRecorder(const CInputRecorder&) = delete;
    CInputRecorder& operator=(const CInputRecorder&) = delete;

    // Creates the file and writes the header; false with error set when the
    // file cannot be written.
    bool open(const std::string& path, unsigned seed, std::string& error);
    void write(const SControllerState& state);
    // Flushes and closes; false when something could not be written.
    bool close();

  private:
    std::FILE* file = nullptr;
    bool failed = false;
};

class CInputReplay {
  public:
    // Reads and checks the whole recording; false with error set when it is
    // not one.
    bool open(const std::string& path, std::string& error);
    unsigned get_seed() const { return seed; }
    size_t steps() const { return states.size(); }
    // The next step's state; false once the recording has ended.
    bool next(SControllerState& state);
    bool finished() const { return position >= states.size(); }

  private:
    unsigned seed = 0;
    std::vector<SControllerState> states;
    size_t position = 0;
};
