#include "gameplay/bulletml.h"

#include "base/cpu_ticks.h"
#include "base/geometry.h"
#include "base/numbers.h"

#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace bulletml {

namespace {

struct SName {
    const char* text;
    ENode kind;
};

const SName NAMES[] = {
    {"bulletml", NODE_BULLETML},
    {"bullet", NODE_BULLET},
    {"action", NODE_ACTION},
    {"fire", NODE_FIRE},
    {"changeDirection", NODE_CHANGE_DIRECTION},
    {"changeSpeed", NODE_CHANGE_SPEED},
    {"accel", NODE_ACCEL},
    {"wait", NODE_WAIT},
    {"vanish", NODE_VANISH},
    {"repeat", NODE_REPEAT},
    {"direction", NODE_DIRECTION},
    {"speed", NODE_SPEED},
    {"horizontal", NODE_HORIZONTAL},
    {"vertical", NODE_VERTICAL},
    {"term", NODE_TERM},
    {"times", NODE_TIMES},
    {"bulletRef", NODE_BULLET_REF},
    {"actionRef", NODE_ACTION_REF},
    {"fireRef", NODE_FIRE_REF},
    {"param", NODE_PARAM},
};

bool is_command(ENode kind) {
    switch (kind) {
    case NODE_ACTION:
    case NODE_ACTION_REF:
    case NODE_FIRE:
    case NODE_FIRE_REF:
    case NODE_CHANGE_DIRECTION:
    case NODE_CHANGE_SPEED:
    case NODE_ACCEL:
    case NODE_WAIT:
    case NODE_VANISH:
    case NODE_REPEAT:
        return true;
    default:
        return false;
    }
}

bool holds_number(ENode kind) {
    switch (kind) {
    case NODE_DIRECTION:
    case NODE_SPEED:
    case NODE_HORIZONTAL:
    case NODE_VERTICAL:
    case NODE_TERM:
    case NODE_TIMES:
    case NODE_WAIT:
    case NODE_PARAM:
        return true;
    default:
        return false;
    }
}

// Parses the formulas of BulletML: numbers, $rand, $rank, $n, + - * /,
// unary minus and parentheses, with the usual precedence, left to right.
class CFormulaParser {
  public:
    CFormulaParser(const char* text, std::vector<SOperation>& out) : text(text), out(out) {}

    // Empty on success, else what is wrong.
    std::string parse() {
        skip();
        if (!*text)
            return "an empty number";
        if (!sum())
            return problem;
        skip();
        if (*text)
            return std::string("an unexpected '") + *text + "' in a number";
        return "";
    }

  private:
    static constexpr int MAX_DEPTH = 64;

    void skip() {
        while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
            ++text;
    }
    bool fail(const std::string& what) {
        if (problem.empty())
            problem = what;
        return false;
    }
    bool sum() {
        if (!product())
            return false;
        for (;;) {
            skip();
            const char op = *text;
            if (op != '+' && op != '-')
                return true;
            ++text;
            if (!product())
                return false;
            out.push_back({op == '+' ? SOperation::ADD : SOperation::SUB, 0});
        }
    }
    bool product() {
        if (!unary())
            return false;
        for (;;) {
            skip();
            const char op = *text;
            if (op != '*' && op != '/')
                return true;
            ++text;
            if (!unary())
                return false;
            out.push_back({op == '*' ? SOperation::MUL : SOperation::DIV, 0});
        }
    }
    bool unary() {
        skip();
        if (*text == '-') {
            ++text;
            if (++depth > MAX_DEPTH)
                return fail("a number nested too deeply");
            const bool ok = unary();
            --depth;
            if (ok)
                out.push_back({SOperation::NEGATE, 0});
            return ok;
        }
        return primary();
    }
    bool primary() {
        skip();
        if (*text == '(') {
            ++text;
            if (++depth > MAX_DEPTH)
                return fail("a number nested too deeply");
            if (!sum())
                return false;
            --depth;
            skip();
            if (*text != ')')
                return fail("a '(' without its ')'");
            ++text;
            return true;
        }
        if (*text == '$') {
            ++text;
            if (std::strncmp(text, "rand", 4) == 0) {
                text += 4;
                out.push_back({SOperation::RAND, 0});
                return true;
            }
            if (std::strncmp(text, "rank", 4) == 0) {
                text += 4;
                out.push_back({SOperation::RANK, 0});
                return true;
            }
            if (*text < '0' || *text > '9')
                return fail("an unknown variable after '$'");
            double index = 0;
            while (*text >= '0' && *text <= '9')
                index = index * 10 + (*text++ - '0');
            out.push_back({SOperation::PARAMETER, index});
            return true;
        }
        const char* start = text;
        while ((*text >= '0' && *text <= '9') || *text == '.')
            ++text;
        if (text == start)
            return *text ? fail(std::string("an unexpected '") + *text + "' in a number")
                         : fail("a missing number");
        const std::string digits(start, text);
        if (digits == "." || digits.find('.') != digits.rfind('.'))
            return fail("a malformed number '" + digits + "'");
        out.push_back({SOperation::NUMBER, std::strtod(digits.c_str(), nullptr)});
        return true;
    }

    const char* text;
    std::vector<SOperation>& out;
    std::string problem;
    int depth = 0;
};

} // namespace

double aim_between(double x, double y, double target_x, double target_y) {
    // BulletML's 0 is up and its angles grow clockwise: x and y change places.
    return direction_degrees(target_y - y, target_x - x);
}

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

// Builds a pattern from the XML tree, checking what every element needs.
class CPatternBuilder {
  public:
    explicit CPatternBuilder(CPattern& pattern) : pattern(pattern) {}

    bool build(const tinyxml2::XMLElement* root, std::string& error) {
        if (std::strcmp(root->Name(), "bulletml") != 0)
            return fail(root, "the document is not <bulletml>", error);
        if (const char* type = root->Attribute("type")) {
            if (std::strcmp(type, "horizontal") == 0)
                pattern.horizontal = true;
            else if (std::strcmp(type, "vertical") != 0 && std::strcmp(type, "none") != 0)
                return fail(root, std::string("an unknown type \"") + type + "\"", error);
        }
        pattern.nodes.emplace_back(NODE_BULLETML);
        for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            int index = add(child, error);
            if (index < 0)
                return false;
            const SNode& made = pattern.node(index);
            if (made.kind != NODE_BULLET && made.kind != NODE_ACTION && made.kind != NODE_FIRE)
                return fail(child, std::string("<") + child->Name() + "> at the top", error);
            const char* label = child->Attribute("label");
            if (!label)
                continue;
            labels[made.kind].emplace(label, index); // the first of a label counts
            if (made.kind == NODE_ACTION && std::strncmp(label, "top", 3) == 0)
                pattern.tops.push_back(index);
        }
        for (const SUnresolved& ref : refs) {
            const ENode wanted = ref.kind == NODE_BULLET_REF   ? NODE_BULLET
                                 : ref.kind == NODE_ACTION_REF ? NODE_ACTION
                                                               : NODE_FIRE;
            auto found = labels[wanted].find(ref.label);
            if (found == labels[wanted].end()) {
                error = "line " + std::to_string(pattern.node(ref.node).line) + ": no <" +
                        NAMES[wanted].text + "> labelled \"" + ref.label + "\"";
                return false;
            }
            pattern.nodes[static_cast<size_t>(ref.node)].target = found->second;
        }
        if (pattern.tops.size() > CPattern::MAX_TOP_ACTIONS) {
            error = "more than " + std::to_string(CPattern::MAX_TOP_ACTIONS) +
                    " top actions (actions whose label starts with \"top\")";
            return false;
        }
        if (pattern.tops.empty()) {
            error = "no top action (an <action> whose label starts with \"top\")";
            return false;
        }
        return true;
    }

  private:
    struct SUnresolved {
        int node;
        ENode kind;
        std::string label;
    };

    bool fail(const tinyxml2::XMLElement* at, const std::string& what, std::string& error) {
        error = "line " + std::to_string(at->GetLineNum()) + ": " + what;
        return false;
    }
    int refuse(const tinyxml2::XMLElement* at, const std::string& what, std::string& error) {
        fail(at, what, error);
        return -1;
    }

    // Adds the element and what it holds; its index, or -1 with the error.
    int add(const tinyxml2::XMLElement* element, std::string& error) {
        const SName* name = nullptr;
        for (const SName& candidate : NAMES)
            if (std::strcmp(candidate.text, element->Name()) == 0)
                name = &candidate;
        if (!name || name->kind == NODE_BULLETML)
            return refuse(element, std::string("an unknown element <") + element->Name() + ">",
                          error);
        const int index = static_cast<int>(pattern.nodes.size());
        pattern.nodes.emplace_back(name->kind);
        pattern.nodes.back().line = element->GetLineNum();
        if (!type_of(element, name->kind, error))
            return -1;
        if (holds_number(name->kind)) {
            const char* text = element->GetText();
            std::vector<SOperation> code;
            std::string problem = CFormulaParser(text ? text : "", code).parse();
            if (!problem.empty())
                return refuse(element, problem + " in <" + name->text + ">", error);
            if (!fits_stack(code))
                return refuse(element, std::string("a number too long in <") + name->text + ">",
                              error);
            pattern.nodes[static_cast<size_t>(index)].expression =
                static_cast<int>(pattern.expressions.size());
            pattern.expressions.push_back(std::move(code));
            if (element->FirstChildElement())
                return refuse(element,
                              std::string("<") + name->text + "> holds an element, not a number",
                              error);
            return index;
        }
        if (name->kind == NODE_BULLET_REF || name->kind == NODE_ACTION_REF ||
            name->kind == NODE_FIRE_REF) {
            const char* label = element->Attribute("label");
            if (!label)
                return refuse(element, std::string("<") + name->text + "> without a label", error);
            refs.push_back(SUnresolved{index, name->kind, label});
        }
        std::vector<int> children;
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const int made = add(child, error);
            if (made < 0)
                return -1;
            if (!attach(index, made, element, child, error))
                return -1;
            children.push_back(made);
        }
        return complete(index, children, element, error) ? index : -1;
    }

    bool type_of(const tinyxml2::XMLElement* element, ENode kind, std::string& error) {
        const char* type = element->Attribute("type");
        if (!type)
            return true;
        EValueType value = TYPE_NONE;
        if (std::strcmp(type, "absolute") == 0)
            value = TYPE_ABSOLUTE;
        else if (std::strcmp(type, "relative") == 0)
            value = TYPE_RELATIVE;
        else if (std::strcmp(type, "sequence") == 0)
            value = TYPE_SEQUENCE;
        else if (std::strcmp(type, "aim") == 0 && kind == NODE_DIRECTION)
            value = TYPE_AIM;
        else
            return fail(element, std::string("an unknown type \"") + type + "\"", error);
        if (kind != NODE_DIRECTION && kind != NODE_SPEED && kind != NODE_HORIZONTAL &&
            kind != NODE_VERTICAL)
            return fail(element, std::string("a type on <") + element->Name() + ">", error);
        pattern.nodes.back().type = value;
        return true;
    }

    // Files the child in its parent; false for a child the parent may not
    // hold.
    bool attach(int parent, int child, const tinyxml2::XMLElement* element,
                const tinyxml2::XMLElement* child_element, std::string& error) {
        SNode& node = pattern.nodes[static_cast<size_t>(parent)];
        const SNode& made = pattern.node(child);
        auto first = [](int& slot, int value) {
            if (slot < 0)
                slot = value;
        };
        bool fits = false;
        switch (node.kind) {
        case NODE_ACTION:
            fits = is_command(made.kind);
            if (fits)
                node.commands.push_back(child);
            break;
        case NODE_BULLET:
            fits = made.kind == NODE_DIRECTION || made.kind == NODE_SPEED ||
                   made.kind == NODE_ACTION || made.kind == NODE_ACTION_REF;
            if (made.kind == NODE_DIRECTION)
                first(node.direction, child);
            else if (made.kind == NODE_SPEED)
                first(node.speed, child);
            break;
        case NODE_FIRE:
            fits = made.kind == NODE_DIRECTION || made.kind == NODE_SPEED ||
                   made.kind == NODE_BULLET || made.kind == NODE_BULLET_REF;
            if (made.kind == NODE_DIRECTION)
                first(node.direction, child);
            else if (made.kind == NODE_SPEED)
                first(node.speed, child);
            break;
        case NODE_CHANGE_DIRECTION:
            fits = made.kind == NODE_DIRECTION || made.kind == NODE_TERM;
            first(made.kind == NODE_DIRECTION ? node.direction : node.term, child);
            break;
        case NODE_CHANGE_SPEED:
            fits = made.kind == NODE_SPEED || made.kind == NODE_TERM;
            first(made.kind == NODE_SPEED ? node.speed : node.term, child);
            break;
        case NODE_ACCEL:
            fits = made.kind == NODE_HORIZONTAL || made.kind == NODE_VERTICAL ||
                   made.kind == NODE_TERM;
            if (made.kind == NODE_HORIZONTAL)
                first(node.horizontal, child);
            else if (made.kind == NODE_VERTICAL)
                first(node.vertical, child);
            else
                first(node.term, child);
            break;
        case NODE_REPEAT:
            fits =
                made.kind == NODE_TIMES || made.kind == NODE_ACTION || made.kind == NODE_ACTION_REF;
            if (made.kind == NODE_TIMES)
                first(node.times, child);
            break;
        case NODE_BULLET_REF:
        case NODE_ACTION_REF:
        case NODE_FIRE_REF:
            fits = made.kind == NODE_PARAM;
            if (fits)
                node.parameters.push_back(made.expression);
            break;
        default:
            break;
        }
        if (!fits)
            return fail(child_element,
                        std::string("<") + child_element->Name() + "> inside <" + element->Name() +
                            ">",
                        error);
        return true;
    }

    // Checks that the element holds what it needs, and orders what it
    // chooses between: a bullet's actions before its actionRefs, a fire's
    // bullet before a bulletRef, a repeat's action before an actionRef.
    bool complete(int index, const std::vector<int>& children, const tinyxml2::XMLElement* element,
                  std::string& error) {
        SNode& node = pattern.nodes[static_cast<size_t>(index)];
        auto pick = [&](ENode kind) {
            for (int child : children)
                if (pattern.node(child).kind == kind)
                    return child;
            return -1;
        };
        switch (node.kind) {
        case NODE_BULLET:
            for (ENode kind : {NODE_ACTION, NODE_ACTION_REF})
                for (int child : children)
                    if (pattern.node(child).kind == kind)
                        node.actions.push_back(child);
            break;
        case NODE_FIRE:
            node.bullet = pick(NODE_BULLET) >= 0 ? pick(NODE_BULLET) : pick(NODE_BULLET_REF);
            if (node.bullet < 0)
                return fail(element, "<fire> without a <bullet> or <bulletRef>", error);
            break;
        case NODE_CHANGE_DIRECTION:
            if (node.direction < 0 || node.term < 0)
                return fail(element, "<changeDirection> needs a <direction> and a <term>", error);
            break;
        case NODE_CHANGE_SPEED:
            if (node.speed < 0 || node.term < 0)
                return fail(element, "<changeSpeed> needs a <speed> and a <term>", error);
            break;
        case NODE_ACCEL:
            if (node.term < 0)
                return fail(element, "<accel> needs a <term>", error);
            break;
        case NODE_REPEAT:
            node.action = pick(NODE_ACTION) >= 0 ? pick(NODE_ACTION) : pick(NODE_ACTION_REF);
            if (node.times < 0 || node.action < 0)
                return fail(element, "<repeat> needs <times> and an <action> or <actionRef>",
                            error);
            break;
        default:
            break;
        }
        return true;
    }

    // Whether the formula's evaluation fits the evaluator's fixed stack.
    static bool fits_stack(const std::vector<SOperation>& code) {
        int depth = 0;
        for (const SOperation& op : code) {
            if (op.kind <= SOperation::PARAMETER)
                ++depth;
            else if (op.kind != SOperation::NEGATE)
                --depth;
            if (depth > CPattern::EVALUATION_STACK)
                return false;
        }
        return true;
    }

    CPattern& pattern;
    std::map<std::string, int> labels[NODE_PARAM + 1];
    std::vector<SUnresolved> refs;
};

std::shared_ptr<const CPattern> CPattern::parse(const std::string& text, std::string& error) {
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        error = "line " + std::to_string(document.ErrorLineNum()) + ": not well-formed XML (" +
                tinyxml2::XMLDocument::ErrorIDToName(document.ErrorID()) + ")";
        return nullptr;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        error = "no element";
        return nullptr;
    }
    auto pattern = std::make_shared<CPattern>();
    CPatternBuilder builder(*pattern);
    if (!builder.build(root, error))
        return nullptr;
    return pattern;
}

double CPattern::evaluate(int expression, const SEvaluation& with) const {
    // Formulas are short: a small fixed stack, and a deeper one refused at
    // parsing (nesting is bounded, and so is the stack it needs).
    double stack[EVALUATION_STACK];
    int top = 0;
    for (const SOperation& op : expressions[static_cast<size_t>(expression)]) {
        switch (op.kind) {
        case SOperation::NUMBER:
            stack[top++] = op.number;
            break;
        case SOperation::RAND:
            stack[top++] = with.draw ? with.draw(with.source) : 0;
            break;
        case SOperation::RANK:
            stack[top++] = with.rank;
            break;
        case SOperation::PARAMETER:
            // Compared before the cast: $99999999999999999999 holds no index.
            stack[top++] =
                with.parameters && op.number < static_cast<double>(with.parameters->size())
                    ? (*with.parameters)[static_cast<size_t>(op.number)]
                    : 1;
            break;
        case SOperation::NEGATE:
            stack[top - 1] = -stack[top - 1];
            break;
        default: {
            const double right = stack[--top];
            double& left = stack[top - 1];
            if (op.kind == SOperation::ADD)
                left += right;
            else if (op.kind == SOperation::SUB)
                left -= right;
            else if (op.kind == SOperation::MUL)
                left *= right;
            else
                left /= right;
        }
        }
    }
    return top > 0 ? stack[top - 1] : 0;
}

void CActionRunner::SLinear::start(long long from, long long term, double from_value,
                                   double to_value) {
    active = true;
    first_turn = from;
    last_turn = from + term;
    first = from_value;
    last = to_value;
    gradient = (to_value - from_value) / static_cast<double>(last_turn - first_turn);
}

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

bool SFrame::time_up() {
    if (stopped_for_time)
        return true;
    if (stop_at >= 0) {
        if (steps_taken() < stop_at)
            return false;
    } else if (limit_ticks == 0 || std::uint32_t(cpu_ticks::now() - start_ticks) <= limit_ticks) {
        return false;
    }
    stopped_for_time = true;
    steps_left = 0;
    return true;
}

double CActionRunner::evaluate(int expression, const Parameters& parameters, SFrame& frame) const {
    // What a formula costs is paid before it is worked out: a command of
    // huge formulas is the last its runner takes in the frame.
    const long long cost = pattern->cost(expression);
    frame.steps_left -= cost;
    frame.runner_left -= cost;
    SEvaluation with;
    with.rank = frame.rank;
    with.parameters = parameters.get();
    with.draw = frame.draw;
    with.source = frame.source;
    return pattern->evaluate(expression, with);
}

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
            change_direction.start(act_turn, term, now, now + step * static_cast<double>(term));
        } else {
            const double wanted = direction_of(node.direction, parameters, motion, frame, false);
            // The shorter way round.
            const double one_way = wanted - now;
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
        if (act_turn > turn)
            return;
        entry_started = true;
        execute(entries[entry], entry_parameters, motion, frame);
    }
    frame.runner_left = frame.runner_steps;
    for (;;) {
        // Unwinds what is done at once, so that a wait at the end of an
        // entry ends the entry in the frame that waits.
        while (!stack.empty()) {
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
        ++top.next;
        const Parameters parameters = top.parameters;
        execute(command, parameters, motion, frame);
    }
    if (stack.empty()) {
        entry_started = false;
        ++entry;
    }
}

} // namespace bulletml
