// CTimeGuard: slices numbered and the time guard's stops kept (time_guard.h).
#include "script/time_guard.h"

#include <utility>

void CTimeGuard::begin_interval(const std::vector<SGuardStop>& stops) {
    // Only the count and the recorded stops start over. Stops in made that take_stops has not
    // collected yet carry over into the new interval.
    slices = 0;
    replayed = stops;
}

const SGuardStop* CTimeGuard::replayed_stop(std::uint32_t slice) const {
    // The first match wins, and the pointer leads into replayed, so it holds only until the next
    // begin_interval.
    for (const SGuardStop& stop : replayed)
        if (stop.slice == slice)
            return &stop;
    return nullptr;
}

void CTimeGuard::note(const SGuardStop& stop) {
    made.push_back(stop);
    ++stops_made;
    if (replaying)
        part();
}

void CTimeGuard::made_replayed(const SGuardStop& stop) {
    made.push_back(stop);
    ++stops_made;
}

std::vector<SGuardStop> CTimeGuard::take_stops() {
    return std::exchange(made, {});
}

void CTimeGuard::missed_replayed() {
    part();
}

void CTimeGuard::part() {
    // A later mismatch ends here, so parting_untold is not raised again once take_parting has
    // cleared it.
    if (parted)
        return;
    parted = true;
    parting_untold = true;
}

bool CTimeGuard::take_parting() {
    return std::exchange(parting_untold, false);
}
