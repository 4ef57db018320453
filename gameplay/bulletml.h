// BulletML: patterns written in the genre's XML language, parsed once into
// a flat, checked tree, and played by action runners.
//
// Units are BulletML's own here: directions in degrees with 0 straight up
// and angles growing clockwise, speeds in units a frame, accelerations with
// a positive vertical part pointing down. The caller converts (see
// pattern_manager.h).
//
// What a runner does follows the BulletML reference: fire, bullet and action
// with their Ref forms and parameters, changeDirection, changeSpeed, accel,
// wait, vanish and repeat; directions aim, absolute, relative and sequence;
// $rand, $rank and $1..$n. Where the reference leaves something open, the
// runner does what Debian's reference library does, so that the patterns of
// games written on it play as they did there:
//  - a fire evaluates its speed, then its direction, then the bullet's
//    parameters, speed and direction; a bullet without speed takes the
//    default speed, without direction the aim, and both count as the
//    previous values for sequences;
//  - the first sequence direction of a runner is the aim, the first
//    sequence speed 1;
//  - a change over a term is taken at the command and applied from the next
//    frame on, linearly, reaching its value after term frames; a direction
//    change that is not a sequence takes the shorter way round;
//  - a bullet's actions (its own, then those it refers to) run one after
//    another, the next starting in the frame after the one before ends;
//  - a horizontal file is turned a quarter: absolute directions less 90,
//    the vertical acceleration along x, the horizontal one against y;
//  - $n without a parameter n is 1; times and terms are cut to whole frames.
// Where the library is at fault, the runner keeps to the reference: a
// repeat of 0 times or fewer does nothing (the library runs it once), every
// top action runs until it ends (the library stops all of them when the
// first ends), and hostile files are refused or bounded instead of crashing
// or hanging (missing parts, directions of 1e300, repeats without end).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bulletml {

enum ENode : std::uint8_t {
    NODE_BULLETML,
    NODE_BULLET,
    NODE_ACTION,
    NODE_FIRE,
    NODE_CHANGE_DIRECTION,
    NODE_CHANGE_SPEED,
    NODE_ACCEL,
    NODE_WAIT,
    NODE_VANISH,
    NODE_REPEAT,
    NODE_DIRECTION,
    NODE_SPEED,
    NODE_HORIZONTAL,
    NODE_VERTICAL,
    NODE_TERM,
    NODE_TIMES,
    NODE_BULLET_REF,
    NODE_ACTION_REF,
    NODE_FIRE_REF,
    NODE_PARAM,
};

enum EValueType : std::uint8_t {
    TYPE_NONE,
    TYPE_AIM,
    TYPE_ABSOLUTE,
    TYPE_RELATIVE,
    TYPE_SEQUENCE,
};

// An expression in postfix form.
struct SOperation {
    enum EKind : std::uint8_t { NUMBER, RAND, RANK, PARAMETER, ADD, SUB, MUL, DIV, NEGATE };
    EKind kind;
    double number; // the value of a NUMBER, the index of a PARAMETER
};

// One element of a file. Indices name other nodes of the same pattern; -1
// is none. Each element holds what its kind needs, found once at loading.
struct SNode {
    explicit SNode(ENode kind) : kind(kind) {}
    ENode kind;
    EValueType type = TYPE_NONE;
    int line = 0;
    int expression = -1;       // direction, speed, horizontal, vertical, term, times, wait
    std::vector<int> commands; // action: its commands in order
    int direction = -1, speed = -1;
    int horizontal = -1, vertical = -1;
    int term = -1, times = -1;
    int bullet = -1;             // fire: its bullet or bulletRef
    int action = -1;             // repeat: its action or actionRef
    std::vector<int> actions;    // bullet: its actions, then its actionRefs
    std::vector<int> parameters; // a Ref: the expressions of its params
    int target = -1;             // a Ref: the labelled element it names
};

using Parameters = std::shared_ptr<const std::vector<double>>;

// What an expression may read: $rank, the parameters ($1 is the first) and
// a source of $rand in [0, 1).
struct SEvaluation {
    double rank = 0;
    const std::vector<double>* parameters = nullptr;
    double (*draw)(void* source) = nullptr;
    void* source = nullptr;
};

class CPattern {
  public:
    // Parses a BulletML document; null with a message ("line N: ...") when
    // it is not well formed or not BulletML that can be played.
    static std::shared_ptr<const CPattern> parse(const std::string& text, std::string& error);

    const SNode& node(int index) const { return nodes[static_cast<size_t>(index)]; }
    // The top actions (labels starting with "top"), in the file's order.
    const std::vector<int>& top_actions() const { return tops; }
    bool is_horizontal() const { return horizontal; }
    double evaluate(int expression, const SEvaluation& with) const;
    // The operations of an expression: what working it out costs.
    long long cost(int expression) const {
        return static_cast<long long>(expressions[static_cast<size_t>(expression)].size());
    }

    // The most top actions a pattern may have (real files have one to
    // four); a file with more is refused.
    static constexpr size_t MAX_TOP_ACTIONS = 256;

    // The deepest a formula may need its evaluator's stack; deeper ones are
    // refused at loading.
    static constexpr int EVALUATION_STACK = 64;

  private:
    std::vector<SNode> nodes;
    std::vector<std::vector<SOperation>> expressions;
    std::vector<int> tops;
    bool horizontal = false;
    friend class CPatternBuilder;
};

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
    std::uint32_t start_ticks = 0;
    std::uint32_t limit_ticks = 0;
    long long stop_at = -1;
    long long steps_at_start = 0;
    bool stopped_for_time = false;
    // Whether the time is up before the next step (and from then on).
    bool time_up();
    long long steps_taken() const { return steps_at_start - steps_left; }
    // Plays a repeat of fewer than one time once, as the reference library
    // does; only for comparing with it.
    bool repeat_zero_once = false;

  private:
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
