// The main thread's processor time in ticks, from a timer signal (cpu_ticks.h).
#include "base/cpu_ticks.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace cpu_ticks {

namespace {

std::atomic<std::uint32_t> counted{0};
int holds = 0;
bool created = false;
bool unavailable = false;
timer_t timer{};

extern "C" void on_tick(int) {
    counted.fetch_add(1, std::memory_order_relaxed);
}

// The timer delivers to this thread alone: the audio and driver threads
// never see the signal.
bool create_timer() {
    const int signal_number = SIGRTMIN + 3;
    struct sigaction action {};
    action.sa_handler = on_tick;
    // Interrupted system calls go on: the signal only counts.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal_number, &action, nullptr) != 0)
        return false;
    clockid_t clock{};
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0)
        return false;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal_number;
    event._sigev_un._tid = static_cast<pid_t>(gettid());
    return timer_create(clock, &event, &timer) == 0;
}

void arm(bool on) {
    const long tick_ns = static_cast<long>(TICK_SECONDS * 1e9);
    itimerspec spec{};
    if (on) {
        spec.it_value.tv_nsec = tick_ns;
        spec.it_interval.tv_nsec = tick_ns;
    }
    const int saved = errno;
    timer_settime(timer, 0, &spec, nullptr);
    errno = saved;
}

} // namespace

void hold() {
    if (holds++ > 0 || unavailable)
        return;
    if (!created) {
        created = create_timer();
        if (!created) {
            unavailable = true;
            return;
        }
    }
    arm(true);
}

void release() {
    if (holds == 0 || --holds > 0 || unavailable)
        return;
    arm(false);
}

std::uint32_t now() {
    return counted.load(std::memory_order_relaxed);
}

std::uint32_t of_seconds(double seconds) {
    if (!(seconds > 0))
        return 0;
    const double ticks = std::ceil(seconds / TICK_SECONDS - 1e-9);
    return ticks >= 4e9 ? 4000000000u : static_cast<std::uint32_t>(ticks);
}

} // namespace cpu_ticks
