// CFrameManager: the frame pacer and its measured rate (frame_manager.h).
#include "engine/frame_manager.h"

#include "graphics/text.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr long long NS_PER_MS = 1000000;

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The counter starts at 0 when the game first reads it.
long long clock_origin_ns() {
    static const long long origin = monotonic_ns();
    return origin;
}

Uint32 steady_ticks() {
    return static_cast<Uint32>((monotonic_ns() - clock_origin_ns()) / NS_PER_MS);
}

void steady_delay(Uint32 ms) {
    const long long origin = clock_origin_ns();
    const long long tick_now = (monotonic_ns() - origin) / NS_PER_MS;
    const long long wake_ns = origin + (tick_now + ms) * NS_PER_MS;
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(wake_ns / 1000000000LL);
    wake.tv_nsec = static_cast<long>(wake_ns % 1000000000LL);
    // A signal cuts the sleep short; the wake time stays the same.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

} // namespace

SFrameClock steady_frame_clock() {
    return SFrameClock{steady_ticks, steady_delay};
}

CFrameManager::CFrameManager(CLabel* label, SFrameClock clock)
    : label(label), clock(std::move(clock)) {
    start_ticks = this->clock.ticks();
}

void CFrameManager::wait() {
    ++count;
    Uint32 now = clock.ticks();
    // The product is formed from the float 16.666666 in double precision and
    // truncated: deadlines fall at 16, 33, 49, 66, 83, 99 ... ms.
    Uint32 deadline = start_ticks + static_cast<Uint32>(static_cast<double>(count) *
                                                        static_cast<double>(frame_time));
    if (now > deadline) {
        count = 0;
        start_ticks = clock.ticks();
        fps = 0;
    } else {
        clock.delay(deadline - now);
        // count already includes this pass, so the divisor is passes + 1.
        double elapsed = static_cast<double>(clock.ticks() - start_ticks);
        fps = static_cast<float>(1000.0 / (elapsed / (static_cast<double>(count) + 1.0)));
    }
    if (label)
        label->change_text(fps);
}
