// What script numbers become in the engine: a Lua number (a double) handed
// to an int or a float is clamped, so no script value can overflow what is
// done with it, and NaN becomes 0 (a position that is not a number would
// compare false with every edge and never leave the world).
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>

// Towards zero, as Lua's own conversion; past the int range, its ends.
inline int clamp_to_int(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Past the float range, the infinity of its sign, as IEEE rounding would
// give; the plain conversion would be undefined.
inline float clamp_to_float(double value) {
    if (std::isnan(value))
        return 0;
    if (value > static_cast<double>(FLT_MAX))
        return HUGE_VALF;
    if (value < -static_cast<double>(FLT_MAX))
        return -HUGE_VALF;
    return static_cast<float>(value);
}
