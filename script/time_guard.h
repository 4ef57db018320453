// CTimeGuard numbers the slices of script code that run in one interval (a
// world step, or the start-up of a level) and keeps the list of those that
// the time guard stopped. It outlives the levels: the engine begins each
// interval, hands the stops of a step to the recording, and while a
// recording plays, gives the guard the stops that the recorded run had, so
// that the replay stops the same slices at the same places, whatever the
// speed of the machine.
//
// A recorded stop can only add a stop: it never takes the clock away. A
// slice with one still runs under the clock, and a replay whose stops
// differ from its recording's (a recorded stop that its slice never
// reaches, or passes, or a stop the recording does not have) has parted
// from it: the guard says so once, and from then on every slice runs under
// the plain limit, as in a run, since nothing recorded can be followed any
// more.
#pragma once

#include <cstdint>
#include <vector>

#include "base/guard_stop.h"

class CTimeGuard {
  public:
    // While a replay follows its recording, the recording's stops stand in
    // for the clock's; the clock then stops only what runs this many times
    // the limit (a slower machine must not stop what the recorded run did
    // not).
    static constexpr int REPLAY_FACTOR = 10;

    // Slices are numbered from 1 again. While replaying, replayed holds
    // the recorded run's stops in this interval.
    void begin_interval(const std::vector<SGuardStop>& replayed = {});
    // The number of the slice that starts now.
    std::uint32_t next_slice() { return ++slices; }
    // The recorded stop of the slice, or null.
    const SGuardStop* replayed_stop(std::uint32_t slice) const;
    // Whether a recording plays (and the steps follow it).
    void set_replaying(bool on) { replaying = on; }
    // A replay starts from its recording's start (watched again, say): it
    // follows its recording afresh.
    void begin_replay() { parted = parting_untold = false; }
    bool is_replaying() const { return replaying; }
    // How many times the limit a slice may run now: REPLAY_FACTOR while a
    // replay follows its recording, else 1.
    int limit_factor() const { return replaying && !parted ? REPLAY_FACTOR : 1; }

    // A stop the clock made in this interval; while replaying, one the
    // recording does not have, so the replay has parted.
    void note(const SGuardStop& stop);
    // The stops made since the last call, the clock's and the replayed
    // ones, for the recording.
    std::vector<SGuardStop> take_stops();
    // A recorded stop was made again: counted, and kept like the clock's
    // for a recording made meanwhile (a replay recorded anew keeps its
    // stops).
    void made_replayed(const SGuardStop& stop);
    // A recorded stop was not made where the recording says: its slice
    // ended before it or ran past it. The replay has parted.
    void missed_replayed();
    // Every stop made in the run: the clock's, and the recorded ones a
    // replay made again.
    long long stop_count() const { return stops_made; }

    // Whether the replay has parted from its recording's stops, and, once
    // for each parting, true to whoever tells it.
    bool has_parted() const { return parted; }
    bool take_parting();

  private:
    void part();

    std::uint32_t slices = 0;
    std::vector<SGuardStop> replayed;
    std::vector<SGuardStop> made;
    long long stops_made = 0;
    bool replaying = false;
    bool parted = false;
    bool parting_untold = false;
};
