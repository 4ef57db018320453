// Recordings of play: the controller state of every world step, so a run
// can be replayed exactly, in a window or headless.
//
// File format (all numbers little-endian):
//   bytes 0..7   "VEXALREC"
//   bytes 8..11  format version, unsigned 32-bit: 4
//   bytes 12..15 the seed of the random generator, unsigned 32-bit
//   bytes 16..19 the stage played, unsigned 32-bit
//   bytes 20..23 the difficulty, unsigned 32-bit (1 to 3)
//   bytes 24..39 the version of the game that recorded it ("0.3.0"), padded
//                with zero bytes: a run plays the same only in the same
//                version, so a recording from another one is refused
//   bytes 40..43 flags, unsigned 32-bit: bit 0 set when the ship could not
//                be hit (--god), bit 1 for a practice run; other bits zero
//   bytes 44..107 the mark the run started from ("" for the stage's
//                start), padded with zero bytes: a replay plays unseen up to
//                it, as the run did
//   bytes 108..171 the name of the data set played, padded with zero bytes
//   bytes 172..187 the digest of that data set's scripts and patterns (16
//                bytes, all zero when not taken)
//   then records of 11 bytes, whose last byte's bits 5 to 7 give the kind:
//   0, a world step (one per step, in order):
//     angle  32-bit IEEE float, radians (as the controller reports it)
//     speed  32-bit IEEE float, 0 to about 1
//     focus  signed byte: 2 just pressed, 1 held, -1 just released, 0 not held
//     fire   signed byte, the same for fire
//     flags  byte: bit 0 set while the extra button is held; bit 1 set when
//            the level restarts after this step (F5, with --debug), so
//            that a replay restarts where the recorded run did; bits 2 to
//            4 the menu key of the step (0 none, 1 up, 2 down, 3 left,
//            4 right, 5 confirm, 6 cancel)
//   1 or 2, a slice of script code that the time guard stopped (it hangs on
//   the machine's speed, so the replay stops it at the same place): kind 1
//   in the step above, kind 2 in the start-up of the level built after it
//   (or, before the first step, of the first level):
//     slice         unsigned 32-bit, its number in the step or start-up
//     instructions  unsigned 32-bit, run when the count hook last came
//     calls         unsigned 16-bit, guarded library calls after that
//     kind          byte, bits 0 to 4 zero
//   3, a pass of a screen under which the world stands still (the end of a
//   stage and its menus), after the step above: the screen (byte), the menu
//   key (byte, as above), the character typed (byte, 0 for none), seven
//   zero bytes and the kind byte. A replay plays those screens as the
//   recorded run did, whatever the player's kept files hold. Where a step
//   is followed by no such pass and the replay stands still after it, the
//   steps that follow answer the screen, a pass each with its menu key.
//   4, the end of the stage after the step above: its score (unsigned
//   64-bit), two zero bytes and the kind byte; what the replay chooser
//   shows of a saved replay.
// Every step is on disk as soon as it is taken. A file whose header or
// records do not fit this is refused, and so is one past 64 MiB (about 28
// hours of play): a replay reads it whole. A file that ends in the middle of
// a step plays the whole steps before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/guard_stop.h"
#include "base/new_file.h"
#include "input/controller.h"

// Where a kept stop of the time guard happened: in the step whose record
// comes before it, or in the start-up of the level built after that step.
enum EGuardPhase : unsigned char {
    GUARD_IN_STEP = 1,
    GUARD_AFTER_STEP = 2,
};

// One pass of a screen under which the world stands still.
struct SMenuPass {
    // The screen of a pass read from a step (CInputReplay::next_menu_pass):
    // whatever screen is up.
    static constexpr unsigned char ANY_SCREEN = 255;
    unsigned char screen = 0;
    unsigned char key = 0;
    char typed = 0;
};

// What a recording's header holds besides its format.
struct SRecordingInfo {
    std::uint32_t seed = 0;
    std::uint32_t stage = 1;
    std::uint32_t difficulty = 2;
    std::string version = VEXAL_VERSION;
    long long score = -1;  // at the stage's end, when the recording holds it
    bool god = false;      // the ship could not be hit
    bool practice = false; // a practice run, whose scores are kept apart
    // The mark the run started from, "" for the stage's start.
    std::string start_mark;
    // The data set played and the digest of its scripts and patterns
    // (RECORDING_DIGEST_SIZE bytes, "" when not taken).
    std::string data_set;
    std::string data_digest;
};

// The size of a recording's header, and of the longest name and digest it
// holds.
constexpr std::size_t RECORDING_HEADER_SIZE = 188;
constexpr std::size_t RECORDING_NAME_SIZE = 64;
constexpr std::size_t RECORDING_DIGEST_SIZE = 16;

// What a listing shows of a recording, read from its header and its last
// records alone: a recording may hold millions of steps.
struct SRecordingSummary {
    SRecordingInfo info; // the score when a stage's end follows the last step
    // Its whole records, less those after its last step among the last
    // 4,096 (a stop of the time guard among the steps before counts as one).
    long long steps = 0;
};

// Reads the header, checked as CInputReplay::open checks it, and the last
// records; false with error set as open sets it. What lies between is not
// read: a recording damaged there is refused only when it is played.
bool summarise_recording(const std::string& path, SRecordingSummary& summary, std::string& error);

// The header of a recording, and one step's record, as the file holds them.
std::vector<unsigned char> recording_header(const SRecordingInfo& info);
void append_step(std::vector<unsigned char>& out, const SControllerState& state, bool restart);
void append_stop(std::vector<unsigned char>& out, const SGuardStop& stop, EGuardPhase phase);
void append_menu_pass(std::vector<unsigned char>& out, const SMenuPass& pass);
void append_stage_end(std::vector<unsigned char>& out, long long score);

// Where the records of a run go as it plays, each as it is taken: a
// world step's controller state, a stop of the time guard, a pass of a
// screen that stands still, the end of a stage. A sink keeps what its
// recording is for and lets the rest go.
class IRecordingSink {
  public:
    virtual ~IRecordingSink() = default;
    // One step's state; restart tells that the level restarts after it.
    virtual void write(const SControllerState& state, bool restart) = 0;
    // A stop of the time guard, after the step it happened in (or after
    // which the level it happened in was built).
    virtual void write_stop(const SGuardStop& stop, EGuardPhase phase) = 0;
    virtual void write_menu_pass(const SMenuPass& pass) = 0;
    // The stage ended with the score.
    virtual void write_stage_end(long long score) = 0;
};

// The run's recording in a file (--record): its steps, stops and still
// passes, from the run's start to its end. The stages' ends are the saved
// replays' (CStageRecording): a run's file goes on past them.
class CInputRecorder : public IRecordingSink {
  public:
    CInputRecorder() = default;
    ~CInputRecorder() override;
    CInputRecorder(const CInputRecorder&) = delete;
    CInputRecorder& operator=(const CInputRecorder&) = delete;

    // Creates the file (base/new_file.h: nothing planted is written
    // through, and a name that is a link or no regular file is refused) and
    // writes the header; false with error set when it cannot be written.
    bool open(const std::string& path, const SRecordingInfo& info, std::string& error);
    void write(const SControllerState& state, bool restart = false) override;
    void write_stop(const SGuardStop& stop, EGuardPhase phase) override;
    void write_menu_pass(const SMenuPass& pass) override;
    void write_stage_end(long long) override {}
    // Closes the file; false when something could not be written.
    bool close();

  private:
    void put(const std::vector<unsigned char>& record);

    CNewFile file;
    bool failed = false;
};

// One stage's recording in memory, for a replay saved from its end menu:
// header, steps, stops and the stage's end, as a file holds them. It keeps
// nothing until a stage begins, and no still passes: a saved replay ends
// where its stage ended.
class CStageRecording : public IRecordingSink {
  public:
    // A stage begins (each build of a level that is played): its recording
    // starts afresh.
    void begin(const SRecordingInfo& info);
    // Nothing is kept until the next begin.
    void clear() { recorded.clear(); }
    // The recording so far; empty when no stage is kept.
    const std::vector<unsigned char>& bytes() const { return recorded; }

    void write(const SControllerState& state, bool restart) override;
    void write_stop(const SGuardStop& stop, EGuardPhase phase) override;
    void write_menu_pass(const SMenuPass&) override {}
    void write_stage_end(long long score) override;

  private:
    std::vector<unsigned char> recorded;
};

class CInputReplay {
  public:
    // Reads and checks the whole recording; false with error set when it is
    // not one or comes from another version of the game. A recording whose
    // last step is torn (the run died while writing it) opens without that
    // step, with a warning in error.
    bool open(const std::string& path, std::string& error);
    // The same for a recording in memory (a stage's, say), named path in
    // what error says.
    bool read(std::vector<unsigned char> bytes, const std::string& path, std::string& error);
    const SRecordingInfo& get_info() const { return info; }
    unsigned get_seed() const { return info.seed; }
    size_t steps() const { return steps_read.size(); }
    // The next step's state and whether the level restarts after it; false
    // once the recording has ended (the steps past its end have no stops
    // and no passes of their own).
    bool next(SControllerState& state, bool& restart);
    // The next pass of a screen that stands still, after the step next
    // returned last; false when the recorded run took no more there. Where
    // the recording holds no pass after that step, its next step is read
    // as one (ANY_SCREEN, the step's menu key) and taken: a recording made
    // by a program answers end menus with its steps' menu keys.
    bool next_menu_pass(SMenuPass& pass);
    bool finished() const {
        return position >= steps_read.size() &&
               (position == 0 || pass_position >= steps_read[position - 1].passes.size());
    }
    size_t steps_taken() const { return position; }
    // Plays again from the first step.
    void rewind() {
        position = pass_position = 0;
        past_end = false;
    }
    // Whether next has been asked for a step the recording lacks.
    bool past_its_end() const { return past_end; }
    // The time guard's stops in the start-up of the first level; in the
    // step that next returned last, and in the start-up of the level built
    // after it.
    const std::vector<SGuardStop>& start_stops() const { return first_stops; }
    const std::vector<SGuardStop>& step_stops() const;
    const std::vector<SGuardStop>& after_step_stops() const;

  private:
    SRecordingInfo info;
    struct SStep {
        SControllerState state;
        bool restart;
        std::vector<SGuardStop> in_step, after_step;
        std::vector<SMenuPass> passes;
    };
    size_t pass_position = 0;
    std::vector<SGuardStop> first_stops;
    std::vector<SStep> steps_read;
    size_t position = 0;
    bool past_end = false; // next has been asked for a step the recording lacks
};
