// BulletML's action runners: one sequence of actions (a pattern's top
// action, or a bullet's own) played over frames, changing the motion it is
// given and firing shots, as the reference says and, where it is silent, as
// Debian's reference library does (see bulletml.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gameplay/bulletml.h"

namespace bulletml {

using Parameters = std::shared_ptr<const std::vector<double>>;

// The motion of what a runner drives: a bullet, or the emitter of a pattern.
struct SMotion {
    double direction = 180; // degrees, 0 up, clockwise
    double speed = 0;
    double accel_x = 0, accel_y = 0; // units a frame, y pointing down
};

// A bullet that a runner fires: bullet names its <bullet>, whose actions
// (none for a plain bullet) run with the parameters.
struct SShot {
    double direction;
    double speed;
    int bullet;
    Parameters parameters;
};

// The BulletML direction from a point to a target in vexal's coordinates
// (y up): 0 up, growing clockwise.
double aim_between(double x, double y, double target_x, double target_y);

// What one frame of a runner sees and where its shots go.
struct SFrame {
    long long turn = 0;
    double rank = 0;
    // The runner's position and the point it aims at (the hero): the aim is
    // worked out only when a command asks for it.
    double x = 0, y = 0;
    double target_x = 0, target_y = 0;
    double aim() {
        if (!aim_known) {
            aim_value = aim_between(x, y, target_x, target_y);
            aim_known = true;
        }
        return aim_value;
    }
    void place(double from_x, double from_y) {
        x = from_x;
        y = from_y;
        aim_known = false;
    }
    double default_speed = 1;
    double (*draw)(void* source) = nullptr;
    void* source = nullptr;
    std::vector<SShot>* shots = nullptr;
    bool vanished = false; // set when the runner met a vanish
    // Steps one runner may take in a frame, and all runners together (what
    // is left of it): a command is one step, and each operation of every
    // formula it works out one more. A runner that reaches either stops
    // where it is and goes on in the next frame, so a billion empty
    // actions, thousands of bullets looping or a formula of a million
    // terms cannot hang the game.
    long long runner_steps = 100000;
    long long steps_left = 1000000;
    long long runner_left = 0; // the running runner's steps

    // The time guard of the pass: once the pass has run limit_ticks of
    // processor time (0: no limit), or, replaying, once it has taken
    // stop_at steps (-1: none), no runner takes another step this frame.
    // stopped_as_recorded tells the second from the first.
    std::uint32_t start_ticks = 0;
    std::uint32_t limit_ticks = 0;
    long long stop_at = -1;
    long long steps_at_start = 0;
    bool stopped_for_time = false;
    bool stopped_as_recorded = false;
    // Whether the time is up before the next step (and from then on).
    bool time_up();
    // The steps the pass has taken: once the time is up, those it had
    // taken then (what a recording keeps, and where a replay stops).
    long long steps_taken() const {
        return stopped_for_time ? steps_when_stopped : steps_at_start - steps_left;
    }
    // Plays a repeat of fewer than one time once, as the reference library
    // does; only for comparing with it.
    bool repeat_zero_once = false;

  private:
    long long steps_when_stopped = 0;
    bool aim_known = false;
    double aim_value = 0;
};

// Plays one sequence of actions (a top action, or a bullet's actions) over
// frames, changing the motion it is given.
class CActionRunner {
  public:
    // Plays the count action or actionRef nodes at entries (which the
    // pattern holds) one after another.
    CActionRunner(const CPattern* pattern, const int* entries, size_t count, Parameters parameters);

    // One frame: the changes under way, then commands until a wait or the
    // end.
    void run(SMotion& motion, SFrame& frame);
    bool ended() const { return end; }
    // Whether the runner met a repeat of fewer than one time, which the
    // reference library plays once.
    bool met_empty_repeat() const { return empty_repeat; }

  private:
    struct SStackFrame {
        int node;
        unsigned next;     // the command to take next
        long long repeats; // passes left, this one included
        Parameters parameters;
    };
    // A value that moves from first to last over the turns first_turn to
    // last_turn.
    struct SLinear {
        bool active = false;
        long long first_turn = 0, last_turn = 0;
        double first = 0, last = 0, gradient = 0;
        void start(long long from, long long term, double from_value, double to_value);
        // The value at turn; the change ends once it is reached.
        double at(long long turn);
    };

    double evaluate(int expression, const Parameters& parameters, SFrame& frame) const;
    double direction_of(int node, const Parameters& parameters, SMotion& motion, SFrame& frame,
                        bool keep);
    double speed_of(int node, const Parameters& parameters, SMotion& motion, SFrame& frame);
    void execute(int node, const Parameters& parameters, SMotion& motion, SFrame& frame);
    void fire(int node, const Parameters& parameters, SMotion& motion, SFrame& frame);
    void push_action(int node, const Parameters& parameters, long long repeats);
    Parameters parameters_of(int ref, const Parameters& parameters, SFrame& frame) const;

    // How deep actions may call actions (real files nest a few levels);
    // deeper, the runner ends.
    static constexpr size_t MAX_DEPTH = 128;

    const CPattern* pattern;
    const int* entries;
    size_t entry_count;
    size_t entry = 0;
    bool entry_started = false;
    Parameters entry_parameters;
    std::vector<SStackFrame> stack;
    long long act_turn = -1;
    bool end = false;
    bool empty_repeat = false;
    bool previous_direction_set = false, previous_speed_set = false;
    double previous_direction = 0, previous_speed = 0;
    SLinear change_direction, change_speed, change_accel_x, change_accel_y;
};

// Brings a direction into [0, 360] as the reference library does (a
// positive multiple of 360 gives 360), in constant time.
double normalise_direction(double degrees);

} // namespace bulletml
