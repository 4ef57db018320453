// BulletML's action runners (bulletml_runner.h).
#include "gameplay/bulletml_runner.h"

#include "base/cpu_ticks.h"
#include "base/geometry.h"
#include "base/numbers.h"

#include <cmath>

namespace bulletml {

double aim_between(double x, double y, double target_x, double target_y) {
    // BulletML's 0 is up and its angles grow clockwise: x and y change places.
    return direction_degrees(target_y - y, target_x - x);
}

// Brings a direction into 0 to 360 with both ends kept: 360 stays, 720 becomes 360, 450 becomes 90
// and -90 becomes 270. fmod does it in one call, where taking off 360 again and again would not
// end for 1e300.
double normalise_direction(double degrees) {
    if (degrees > 360) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees == 0)
            degrees = 360;
    } else if (degrees < 0) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees < 0)
            degrees += 360;
    }
    return degrees;
}

// Going from 0 to 8 over 4 frames from turn 10 has a gradient of 2, so at(11) is 2 and at(14) is
// 8. With a term of 0 the gradient is no usable number, but at() returns the end value from turn
// 10 on without reading it.
void CActionRunner::SLinear::start(long long from, long long term, double from_value,
                                   double to_value) {
    active = true;
    first_turn = from;
    last_turn = from + term;
    first = from_value;
    last = to_value;
    gradient = (to_value - from_value) / static_cast<double>(last_turn - first_turn);
}

// The last turn gives the stored end value, free of rounding, and clears active in the same call:
// run() applies it once more and then leaves the value alone.
double CActionRunner::SLinear::at(long long turn) {
    if (turn >= last_turn) {
        active = false;
        return last;
    }
    return first + gradient * static_cast<double>(turn - first_turn);
}

CActionRunner::CActionRunner(const CPattern* pattern, const int* entries, size_t count,
                             Parameters parameters)
    : pattern(pattern), entries(entries), entry_count(count),
      entry_parameters(std::move(parameters)) {}

// Once true it stays true for this frame, and steps_left at 0 makes the step tests in run() fail
// as well. A negative stop_at means no recorded stop, a limit_ticks of 0 no clock limit. The
// unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ticks.
bool SFrame::time_up() {
    if (stopped_for_time)
        return true;
    // The clock always runs: a recorded stop can add a stop, never take
    // the clock's away.
    stopped_as_recorded = stop_at >= 0 && steps_taken() >= stop_at;
    if (!stopped_as_recorded &&
        (limit_ticks == 0 || std::uint32_t(cpu_ticks::now() - start_ticks) <= limit_ticks))
        return false;
    steps_when_stopped = steps_taken();
    stopped_for_time = true;
    steps_left = 0;
    return true;
}

double CActionRunner::evaluate(int expression, const Parameters& parameters, SFrame& frame) const {
    // What a formula costs is paid before it is worked out: a command of
    // huge formulas is the last its runner takes in the frame.
    const long long cost = pattern->cost(expression);
    // Both budgets can fall below zero here, which is why run() tests them with <= 0.
    frame.steps_left -= cost;
    frame.runner_left -= cost;
    SEvaluation with;
    with.rank = frame.rank;
    with.parameters = parameters.get();
    with.draw = frame.draw;
    with.source = frame.source;
    return pattern->evaluate(expression, with);
}

// Works out the params of a Ref with the caller's parameters, once for each use: if the caller's
// $1 is 5, a param of $1*2 gives {0, 10}, and a $rand in it keeps the one value drawn. A Ref
// without params gives null, so the caller's parameters are not inherited.
Parameters CActionRunner::parameters_of(int ref, const Parameters& parameters,
                                        SFrame& frame) const {
    const SNode& node = pattern->node(ref);
    if (node.parameters.empty())
        return nullptr;
    // $1 is the first: the place of $0 holds 0.
    auto values = std::make_shared<std::vector<double>>();
    values->reserve(node.parameters.size() + 1);
    values->push_back(0);
    for (int expression : node.parameters)
        values->push_back(evaluate(expression, parameters, frame));
    return values;
}

// A first sequence drops its own value and takes the aim, though its formula has been worked out
// and may have drawn a $rand. After a fire at 350, a sequence of 20 gives 370, brought back to 10.
// fire() passes keep as true; changeDirection passes false, so as not to disturb the sequence of
// the fires.
double CActionRunner::direction_of(int index, const Parameters& parameters, SMotion& motion,
                                   SFrame& frame, bool keep) {
    const SNode& node = pattern->node(index);
    double direction = evaluate(node.expression, parameters, frame);
    bool from_aim = true;
    switch (node.type) {
    case TYPE_ABSOLUTE:
        from_aim = false;
        if (pattern->is_horizontal())
            direction -= 90;
        break;
    case TYPE_RELATIVE:
        from_aim = false;
        direction += motion.direction;
        break;
    case TYPE_SEQUENCE:
        if (previous_direction_set) {
            from_aim = false;
            direction += previous_direction;
        } else {
            direction = 0;
        }
        break;
    default:
        break;
    }
    if (from_aim)
        direction += frame.aim();
    direction = normalise_direction(direction);
    if (keep) {
        previous_direction = direction;
        previous_direction_set = true;
    }
    return direction;
}

// Leaves storing previous_speed to fire(), so a changeSpeed does not move the sequence. In a fresh
// runner, fires with a sequence of 0.5 go at 1, 1.5, then 2.
double CActionRunner::speed_of(int index, const Parameters& parameters, SMotion& motion,
                               SFrame& frame) {
    const SNode& node = pattern->node(index);
    double speed = evaluate(node.expression, parameters, frame);
    if (node.type == TYPE_RELATIVE)
        speed += motion.speed;
    else if (node.type == TYPE_SEQUENCE)
        speed = previous_speed_set ? speed + previous_speed : 1;
    return speed;
}

// The fire's values are taken first and the bullet's after them, so the bullet's win and its
// sequences build on the fire's: speed 2 in the fire and a sequence of 0.5 in the bullet shoot at
// 2.5.
void CActionRunner::fire(int index, const Parameters& parameters, SMotion& motion, SFrame& frame) {
    const SNode& node = pattern->node(index);
    bool direction_set = false, speed_set = false;
    double direction = 0, speed = 0;
    auto take = [&](const SNode& from, const Parameters& with) {
        if (from.speed >= 0) {
            speed = speed_of(from.speed, with, motion, frame);
            previous_speed = speed;
            previous_speed_set = speed_set = true;
        }
        if (from.direction >= 0) {
            direction = direction_of(from.direction, with, motion, frame, true);
            direction_set = true;
        }
    };
    take(node, parameters);
    int bullet = node.bullet;
    // A bullet written inside the fire reads the fire's parameters; a bulletRef replaces them with
    // its own.
    Parameters bullet_parameters = parameters;
    if (pattern->node(bullet).kind == NODE_BULLET_REF) {
        bullet_parameters = parameters_of(bullet, parameters, frame);
        bullet = pattern->node(bullet).target;
    }
    const SNode& shot = pattern->node(bullet);
    take(shot, bullet_parameters);
    if (!speed_set) {
        speed = previous_speed = frame.default_speed;
        previous_speed_set = true;
    }
    if (!direction_set) {
        direction = previous_direction = frame.aim();
        previous_direction_set = true;
    }
    if (frame.shots)
        frame.shots->push_back(SShot{direction, speed, bullet, bullet_parameters});
}

void CActionRunner::push_action(int index, const Parameters& parameters, long long repeats) {
    stack.push_back(SStackFrame{index, 0, repeats, parameters});
}

// Takes one command. Actions and repeats just push a frame that run() plays later, so deep nesting
// grows the stack vector and not the call stack.
void CActionRunner::execute(int index, const Parameters& parameters, SMotion& motion,
                            SFrame& frame) {
    const SNode& node = pattern->node(index);
    switch (node.kind) {
    case NODE_ACTION:
        push_action(index, parameters, 1);
        break;
    case NODE_ACTION_REF:
        push_action(node.target, parameters_of(index, parameters, frame), 1);
        break;
    case NODE_REPEAT: {
        const long long times =
            clamp_to_int(evaluate(pattern->node(node.times).expression, parameters, frame));
        if (times < 1) {
            empty_repeat = true;
            if (!frame.repeat_zero_once)
                break;
        }
        // The repeat's frame runs its one action (or actionRef, whose
        // parameters are taken anew each time) times over.
        stack.push_back(SStackFrame{index, 0, times < 1 ? 1 : times, parameters});
        break;
    }
    case NODE_FIRE:
        fire(index, parameters, motion, frame);
        break;
    case NODE_FIRE_REF:
        fire(node.target, parameters_of(index, parameters, frame), motion, frame);
        break;
    case NODE_WAIT: {
        // The wait counts from act_turn, not from the current turn: at act_turn 10, a wait of 5
        // lets commands go on in the first run whose turn is 15 or later.
        const long long frames = clamp_to_int(evaluate(node.expression, parameters, frame));
        if (frames > 0)
            act_turn += frames;
        break;
    }
    case NODE_VANISH:
        frame.vanished = true;
        break;
    case NODE_CHANGE_DIRECTION: {
        const long long term =
            clamp_to_int(evaluate(pattern->node(node.term).expression, parameters, frame));
        const SNode& target = pattern->node(node.direction);
        const double now = motion.direction;
        if (target.type == TYPE_SEQUENCE) {
            const double step = evaluate(target.expression, parameters, frame);
            // A sequence is a step for each frame: 3 over a term of 20 turns by 60 in all. The end
            // is neither normalised nor shortened, so it can go round more than once.
            change_direction.start(act_turn, term, now, now + step * static_cast<double>(term));
        } else {
            const double wanted = direction_of(node.direction, parameters, motion, frame, false);
            // The shorter way round.
            const double one_way = wanted - now;
            // From 350 to 10, one_way is -340 and other_way 20, so the change runs up to 370 and
            // the direction is left there. An exact half turn from 0 to 180 is a tie, which
            // other_way wins with -180.
            const double other_way = one_way > 0 ? one_way - 360 : one_way + 360;
            const double way = std::fabs(one_way) < std::fabs(other_way) ? one_way : other_way;
            change_direction.start(act_turn, term, now, now + way);
        }
        break;
    }
    case NODE_CHANGE_SPEED: {
        const long long term =
            clamp_to_int(evaluate(pattern->node(node.term).expression, parameters, frame));
        const SNode& target = pattern->node(node.speed);
        double speed;
        // A sequence of 0.1 over a term of 30, starting at speed 2, ends at 5.
        if (target.type == TYPE_SEQUENCE)
            speed = evaluate(target.expression, parameters, frame) * static_cast<double>(term) +
                    motion.speed;
        else
            speed = speed_of(node.speed, parameters, motion, frame);
        change_speed.start(act_turn, term, motion.speed, speed);
        break;
    }
    case NODE_ACCEL: {
        const long long term =
            clamp_to_int(evaluate(pattern->node(node.term).expression, parameters, frame));
        // The sign is applied before the type is looked at, so it turns steps and offsets too: in
        // a horizontal file, a relative horizontal of 0.5 takes an accel_y of 0.2 to -0.3.
        auto accelerate = [&](SLinear& change, double now, int part, double sign) {
            const SNode& value = pattern->node(part);
            const double amount = sign * evaluate(value.expression, parameters, frame);
            double last = amount;
            if (value.type == TYPE_SEQUENCE)
                last = now + amount * static_cast<double>(term);
            else if (value.type == TYPE_RELATIVE)
                last = now + amount;
            change.start(act_turn, term, now, last);
        };
        if (pattern->is_horizontal()) {
            if (node.vertical >= 0)
                accelerate(change_accel_x, motion.accel_x, node.vertical, 1);
            if (node.horizontal >= 0)
                accelerate(change_accel_y, motion.accel_y, node.horizontal, -1);
        } else {
            if (node.horizontal >= 0)
                accelerate(change_accel_x, motion.accel_x, node.horizontal, 1);
            if (node.vertical >= 0)
                accelerate(change_accel_y, motion.accel_y, node.vertical, 1);
        }
        break;
    }
    default:
        break;
    }
}

// Plays one frame: the running changes are applied first, then commands are taken until a wait, a
// budget or the end of the entry stops them. In this order commands see the values of this frame,
// and a change they start shows from the next run on. The stack keeps its place between runs.
void CActionRunner::run(SMotion& motion, SFrame& frame) {
    if (end)
        return;
    const long long turn = frame.turn;
    if (change_direction.active)
        motion.direction = change_direction.at(turn);
    if (change_speed.active)
        motion.speed = change_speed.at(turn);
    if (change_accel_x.active)
        motion.accel_x = change_accel_x.at(turn);
    if (change_accel_y.active)
        motion.accel_y = change_accel_y.at(turn);
    if (entry >= entry_count) {
        // All played: the runner ends once its last wait and changes are over.
        if (act_turn <= turn && !change_direction.active && !change_speed.active &&
            !change_accel_x.active && !change_accel_y.active)
            end = true;
        return;
    }
    if (act_turn == -1)
        act_turn = turn;
    // An entry starts once its turn has come; when its commands are all
    // taken, the next one starts in a later frame.
    if (!entry_started) {
        // Starting an entry is a command too (a reference's parameters
        // may be formulas of any size): none starts in a pass out of steps.
        if (act_turn > turn || frame.steps_left <= 0 || frame.time_up())
            return;
        // Set before the command is executed, so that an entry cut off by a wait or a budget goes
        // on from the stack in the next run instead of starting again.
        entry_started = true;
        execute(entries[entry], entry_parameters, motion, frame);
    }
    frame.runner_left = frame.runner_steps;
    for (;;) {
        // Unwinds what is done at once, so that a wait at the end of an
        // entry ends the entry in the frame that waits.
        while (!stack.empty()) {
            // A repeat counts as having one command, its action. With 3 repeats, each return here
            // lowers the count and sets next back to 0, until the third pops the frame.
            SStackFrame& top = stack.back();
            const SNode& node = pattern->node(top.node);
            const size_t size = node.kind == NODE_REPEAT ? 1 : node.commands.size();
            if (top.next < size)
                break;
            if (--top.repeats > 0)
                top.next = 0;
            else
                stack.pop_back();
        }
        // time_up() comes last, so the clock is not read when a wait or a budget has already ended
        // the pass.
        if (stack.empty() || act_turn > turn || frame.steps_left <= 0 || frame.runner_left <= 0 ||
            frame.time_up())
            break;
        if (stack.size() > MAX_DEPTH) {
            // Actions that call each other without end: the runner ends, and
            // gives its memory back at once.
            std::vector<SStackFrame>().swap(stack);
            entry = entry_count;
            end = true;
            return;
        }
        --frame.steps_left;
        --frame.runner_left;
        SStackFrame& top = stack.back();
        const SNode& node = pattern->node(top.node);
        const int command = node.kind == NODE_REPEAT ? node.action : node.commands[top.next];
        // Moved on before execute(), which can push to the stack and leave top dangling.
        ++top.next;
        // A copy for the same reason: a reference into the stack could be lost when a push moves
        // its frames.
        const Parameters parameters = top.parameters;
        execute(command, parameters, motion, frame);
    }
    // The next entry is only marked here; it starts in a later run, once act_turn has been
    // reached.
    if (stack.empty()) {
        entry_started = false;
        ++entry;
    }
}

} // namespace bulletml
