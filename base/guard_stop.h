// Where the time guard stopped a slice of script code: a stop that depends
// on the machine's speed, kept in recordings so that a replay stops the
// same slice at the same place and so repeats the run exactly.
#pragma once

#include <cstdint>

struct SGuardStop {
    // The slice's number among the slices of its interval, from 1: an
    // interval is one world step, or the start-up of a level (its scripts
    // "init" and "hero").
    std::uint32_t slice = 0;
    // The instructions the slice had run when the count hook last came.
    std::uint32_t instructions = 0;
    // The guarded library calls the slice made after that (0: the hook
    // itself stopped it).
    std::uint16_t calls = 0;
};

inline bool operator==(const SGuardStop& a, const SGuardStop& b) {
    return a.slice == b.slice && a.instructions == b.instructions && a.calls == b.calls;
}
