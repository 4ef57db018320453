// BulletML: patterns written in the genre's XML language, parsed once into
// a flat, checked tree (this file), whose formulas are compiled to postfix
// (bulletml_formula.h), and played by action runners (bulletml_runner.h).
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

#include "gameplay/bulletml_formula.h"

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
    // The largest pattern file read (the biggest known ones hold a few
    // kilobytes).
    static constexpr size_t FILE_LIMIT = 1 << 20;

  private:
    std::vector<SNode> nodes;
    std::vector<std::vector<SOperation>> expressions;
    std::vector<int> tops;
    bool horizontal = false;
    friend class CPatternBuilder;
};

} // namespace bulletml
