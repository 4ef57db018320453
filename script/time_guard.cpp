// CTimeGuard: slices numbered and the time guard's stops kept (time_guard.h).
#include "script/time_guard.h"

#include <utility>

void CTimeGuard::begin_interval(const std::vector<SGuardStop>& stops) {
    slices = 0;
    replayed = stops;
}

const SGuardStop* CTimeGuard::replayed_stop(std::uint32_t slice) const {
    for (const SGuardStop& stop : replayed)
        if (stop.slice == slice)
            return &stop;
    return nullptr;
}

void CTimeGuard::note(const SGuardStop& stop) {
    made.push_back(stop);
    ++stops_made;
}

std::vector<SGuardStop> CTimeGuard::take_stops() {
    return std::exchange(made, {});
}
