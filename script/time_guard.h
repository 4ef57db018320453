// CTimeGuard numbers the slices of script code that run in one interval (a
// world step, or the start-up of a level) and keeps the list of those that
// the time guard stopped. It outlives the levels: the engine begins each
// interval, hands the stops of a step to the recording, and while a
// recording plays, gives the guard the stops that the recorded run had, so
// that the replay stops the same slices at the same places, whatever the
// speed of the machine.
#pragma once

#include <cstdint>
#include <vector>

#include "base/guard_stop.h"

class CTimeGuard {
  public:
    // While a recording plays, its stops stand in for the clock's; the
    // clock then stops only what runs this many times the limit.
    static constexpr int REPLAY_FACTOR = 10;

    // Slices are numbered from 1 again. While replaying, replayed holds
    // the recorded run's stops in this interval.
    void begin_interval(const std::vector<SGuardStop>& replayed = {});
    // The number of the slice that starts now.
    std::uint32_t next_slice() { return ++slices; }
    // The recorded stop of the slice, or null.
    const SGuardStop* replayed_stop(std::uint32_t slice) const;
    // While a recording plays, its stops stand in for the clock's, which
    // then only stops a slice that runs many times the limit.
    void set_replaying(bool on) { replaying = on; }
    bool is_replaying() const { return replaying; }

    // A stop the clock made in this interval.
    void note(const SGuardStop& stop);
    // The stops made since the last call, for the recording.
    std::vector<SGuardStop> take_stops();
    // A recorded stop was made again.
    void count_replayed() { ++stops_made; }
    // Every stop made in the run: the clock's, and the recorded ones a
    // replay made again.
    long long stop_count() const { return stops_made; }

  private:
    std::uint32_t slices = 0;
    std::vector<SGuardStop> replayed;
    std::vector<SGuardStop> made;
    long long stops_made = 0;
    bool replaying = false;
};
