// BulletML's formulas: numbers, $rand, $rank, $n, + - * /, unary minus and
// parentheses, compiled once into postfix code whose nesting and stack are
// bounded, and worked out by a small fixed stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bulletml {

// An expression in postfix form.
struct SOperation {
    enum EKind : std::uint8_t { NUMBER, RAND, RANK, PARAMETER, ADD, SUB, MUL, DIV, NEGATE };
    EKind kind;
    double number; // the value of a NUMBER, the index of a PARAMETER
};

// What an expression may read: $rank, the parameters ($1 is the first) and
// a source of $rand in [0, 1).
struct SEvaluation {
    double rank = 0;
    const std::vector<double>* parameters = nullptr;
    double (*draw)(void* source) = nullptr;
    void* source = nullptr;
};

// The deepest a formula may need its evaluator's stack; deeper ones are
// refused at loading.
constexpr int EVALUATION_STACK = 64;

// Compiles text into out; empty on success, else what is wrong.
std::string parse_formula(const char* text, std::vector<SOperation>& out);
// Whether the code fits the evaluator's stack.
bool fits_stack(const std::vector<SOperation>& code);
// Works out compiled code.
double evaluate_formula(const std::vector<SOperation>& code, const SEvaluation& with);

} // namespace bulletml
