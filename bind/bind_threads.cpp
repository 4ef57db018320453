// The waits, the threads and log: wait_time, wait_cond, wait_time_cond,
// log, thread_start.
#include "base/log.h"
#include "base/shown_text.h"
#include "bind/bind.h"
#include "script/script_threads.h"

namespace bind {

namespace {

// Sets the timer on the Lua thread that made the call, not on a thread chosen by the script.
// CALL_WAITS in its row marks it as a function that suspends its caller, and any new wait needs
// the same mark.
void wait_time(CCall& call) {
    call.bound.threads->set_timer(call.state, static_cast<unsigned>(call.integer(0)));
}

// The condition of a wait, refused past what a thread keeps.
std::string condition(CCall& call, int argument) {
    // The argument's position is a parameter because the condition is argument 0 in wait_cond but
    // 1 in wait_time_cond.
    const std::string text = call.text(argument);
    // The length counts bytes, not characters, and a condition of exactly the limit still passes.
    if (text.size() > CScriptThreads::CONDITION_LIMIT)
        throw CScriptError(std::string(call.function.name) + ": a condition is at most " +
                           std::to_string(CScriptThreads::CONDITION_LIMIT) + " bytes, not " +
                           std::to_string(text.size()));
    return text;
}

void wait_cond(CCall& call) {
    call.bound.threads->set_cond(call.state, condition(call, 0));
}

void wait_time_cond(CCall& call) {
    // The condition goes first because it can be refused: the error then leaves before the timer
    // is set, and no half-made wait stays behind.
    call.bound.threads->set_cond(call.state, condition(call, 1));
    call.bound.threads->set_timer(call.state, static_cast<unsigned>(call.integer(0)));
}

void log(CCall& call) {
    // The text is read and prepared only when debugging, so without it the call does next to
    // nothing.
    if (debugging(call.state))
        game::log_line(shown_line(call.text(0)));
}

// Checks its own arguments: the body and the kill condition, then any
// values for the body, which move onto the new thread's stack.
int thread_start(lua_State* state) {
    // As a plain Lua C function this returns the number of results left on the stack, which
    // start_thread supplies: the thread, or none when the kill condition already holds.
    return bindings(state).threads->start_thread(state);
}

// The row of thread_start has a null where the others name their function; CALL_RAW and the
// function at its end take its place, since a varying number of values does not fit fixed
// positions.
const SScriptFunction ROWS[] = {
    {"wait_time",
     wait_time,
     {{"frames", ARGUMENT_INTEGER, "frames"}},
     false,
     "",
     "Suspends the caller for a number of frames.",
     CALL_WAITS},
    {"wait_cond",
     wait_cond,
     {{"condition", ARGUMENT_STRING, "a Lua expression"}},
     false,
     "",
     "Suspends the caller until the Lua expression holds.",
     CALL_WAITS},
    {"wait_time_cond",
     wait_time_cond,
     {{"frames", ARGUMENT_INTEGER, "frames"}, {"condition", ARGUMENT_STRING, "a Lua expression"}},
     false,
     "",
     "Suspends the caller until the expression holds or the frames run out.",
     CALL_WAITS},
    {"log",
     log,
     {{"text", ARGUMENT_STRING, "text"}},
     false,
     "",
     "Writes the text on standard error with --debug; nothing without it."},
    {"thread_start",
     nullptr,
     {{"body", ARGUMENT_FUNCTION, "the thread's function"},
      {"kill_condition", ARGUMENT_STRING, "a Lua expression; \"\" for none"},
      {"...", ARGUMENT_REST, "values for the body"}},
     false,
     "thread: thread?",
     "Starts a thread running body(...) now, up to its first wait; returns the thread, or nothing "
     "when the kill condition already holds.",
     CALL_RAW,
     thread_start},
};

} // namespace

// The rows live as long as the program, so the table can refer to them after this returns.
STable threads_table() {
    return {ROWS, sizeof ROWS / sizeof ROWS[0]};
}

} // namespace bind
