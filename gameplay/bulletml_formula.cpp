// BulletML's formulas compiled to postfix and worked out (bulletml_formula.h).
#include "gameplay/bulletml_formula.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace bulletml {

namespace {

// Parses the formulas of BulletML: numbers, $rand, $rank, $n, + - * /,
// unary minus and parentheses, with the usual precedence, left to right.
class CFormulaParser {
  public:
    // Appends to out as it reads, so out must outlive the parser and can hold part of a formula
    // after a failure.
    CFormulaParser(const char* text, std::vector<SOperation>& out) : text(text), out(out) {}

    // Empty on success, else what is wrong.
    std::string parse() {
        // The grammar methods stop at the first character they have no use for and still report
        // success. The check after sum() is what refuses "1 2" or "1e3".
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
    // Bounds the recursion of unary() and primary() together: minus signs and open parentheses
    // count into the same depth.
    static constexpr int MAX_DEPTH = 64;

    void skip() {
        while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
            ++text;
    }
    // Keeps the first problem only, and returns false so that a caller can report and give up in
    // one statement.
    bool fail(const std::string& what) {
        if (problem.empty())
            problem = what;
        return false;
    }
    // Writes an operator as soon as its right side is read, which groups from the left: 1-2-3
    // becomes 1 2 SUB 3 SUB, which is -4.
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
    // Sits one level below sum(), so it binds tighter: 1+2*3 becomes 1 2 3 MUL ADD, which is 7.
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
    // Calls itself rather than product(), so a minus takes just the next factor: -2*3 becomes 2
    // NEGATE 3 MUL, and 2*-3 is accepted.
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
            // Just these four letters are compared. What follows stays in the text, so $random
            // gives a RAND and is then refused for its 'o'.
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
        // Neither a sign nor an exponent is read here; .5 and 5. pass, a lone point or 1.2.3 does
        // not.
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

std::string parse_formula(const char* text, std::vector<SOperation>& out) {
    return CFormulaParser(text, out).parse();
}

// Follows the height of the stack without working anything out. It leans on the order of EKind,
// where the kinds up to PARAMETER push one value. The limit on nesting is not enough by itself:
// each level of 1+2*(1+2*(... leaves two values waiting, so 64 levels would need more than 64
// places.
bool fits_stack(const std::vector<SOperation>& code) {
    int depth = 0;
    for (const SOperation& op : code) {
        if (op.kind <= SOperation::PARAMETER)
            ++depth;
        else if (op.kind != SOperation::NEGATE)
            --depth;
        if (depth > EVALUATION_STACK)
            return false;
    }
    return true;
}

// Does not check the height of the stack itself: the code must come from a parse that succeeded
// and have passed fits_stack().
double evaluate_formula(const std::vector<SOperation>& code, const SEvaluation& with) {
    // Formulas are short: a small fixed stack, and a deeper one refused at
    // parsing (nesting is bounded, and so is the stack it needs).
    double stack[EVALUATION_STACK];
    int top = 0;
    for (const SOperation& op : code) {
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
        // With $1 and $2 given the vector has three places, so $2 reads place 2 and $3 falls back
        // to 1.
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
            // The right operand was pushed last and comes off first; the result replaces the left
            // one in place. For 7-2, right is 2 and left turns from 7 into 5.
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

} // namespace bulletml
