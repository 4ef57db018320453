// The main thread's processor time, counted in ticks: the measure of the
// guards that stop scripts and patterns which run too long. It is the time
// the thread itself spent computing, not the wall clock, so a process that
// is stopped (Ctrl-Z, SIGSTOP, a debugger, a suspended machine) or waits
// for the processor counts nothing.
//
// A timer on the thread's own processor clock raises a signal every tick
// while it is held; the handler only adds one to a counter, so reading the
// time costs a load, not a system call. Held while a world step runs and
// while script code runs outside one; between holds the counter stands
// still and no signal arrives (the window system and the drivers never see
// one). The timer and the counter are process-wide, for the thread that
// first held them.
#pragma once

#include <cstdint>

namespace cpu_ticks {

// Processor seconds a tick stands for.
constexpr double TICK_SECONDS = 0.01;

// Starts counting (the first hold arms the timer) and stops (the last
// release disarms it); holds nest. Where the system has no such timer the
// counter never moves, and the guards built on it never fire.
void hold();
void release();

// The ticks counted so far.
std::uint32_t now();

// Ticks in a span of processor seconds, rounded up.
std::uint32_t of_seconds(double seconds);

} // namespace cpu_ticks
