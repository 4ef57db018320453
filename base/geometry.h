// The fixed geometry of the screen and of the playfield, in pixels, and
// directions. The window is 640 x 480; the playfield is a 384 x 448 viewport
// and scissor rectangle at (32, 16) in window coordinates (origin
// bottom-left). Inside it, positions run from (0, 0) at its bottom-left
// corner to (FIELD_WIDTH, FIELD_HEIGHT), y up. Scripts see the same size as
// GAME_FIELD_WIDTH and GAME_FIELD_HEIGHT.
#pragma once

#include <cmath>

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr int FIELD_X = 32;
constexpr int FIELD_Y = 16;
constexpr int FIELD_WIDTH = 384;
constexpr int FIELD_HEIGHT = 448;

constexpr double PI = 3.14159265358979323846;

// The direction of (dx, dy) in degrees counter-clockwise from +x, from -180
// to 180; 0 for a vector of length 0. In double precision: callers add
// their offsets before rounding to float.
inline double direction_degrees(double dx, double dy) {
    return std::atan2(dy, dx) * 180.0 / PI;
}
