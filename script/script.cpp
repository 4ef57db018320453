// CScript: the Lua host, its calls, guards and diagnostics (script.h).
#include "script/script.h"

#include "base/cpu_ticks.h"
#include "base/log.h"
#include "base/numbers.h"
#include "base/shown_text.h"
#include "resources/data_stream.h"
#include "script/library_limits.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Instructions between two calls of the count hook.
const int HOOK_INTERVAL = 1000;

// Stores the value on top of the stack as a global without metamethods.
void set_global_raw(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_insert(state, -2);
    lua_rawset(state, LUA_GLOBALSINDEX);
}

// Hands a whole script, read beforehand, to the loader in one piece.
struct SReaderState {
    const std::string* bytes;
    bool done = false;
};

const char* whole_chunk(lua_State*, void* data, size_t* size) {
    auto* load = static_cast<SReaderState*>(data);
    if (load->done) {
        *size = 0;
        return nullptr;
    }
    load->done = true;
    *size = load->bytes->size();
    return load->bytes->data();
}

// The calls on the stack of `on` from level `level` upwards, as Lua's own
// debug.traceback writes them.
std::string traceback(lua_State* on, int level) {
    std::string text = "stack traceback:";
    lua_Debug record;
    for (int shown = 0; lua_getstack(on, level, &record); ++level, ++shown) {
        if (shown == 20) {
            text += "\n\t...";
            break;
        }
        lua_getinfo(on, "Snl", &record);
        text += "\n\t";
        text += record.short_src;
        text += ":";
        if (record.currentline > 0)
            text += std::to_string(record.currentline) + ":";
        if (*record.namewhat != '\0')
            text += std::string(" in function '") + record.name + "'";
        else if (*record.what == 'm')
            text += " in main chunk";
        else if (*record.what == 'C')
            text += " ?";
        else
            text += std::string(" in function <") + record.short_src + ":" +
                    std::to_string(record.linedefined) + ">";
    }
    return text;
}

} // namespace

CScript* CScript::host_of(lua_State* on) {
    if (!on)
        return nullptr;
    // The allocator's own data is the host: no table to look in.
    void* host = nullptr;
    if (lua_getallocf(on, &host) != allocate)
        return nullptr;
    return static_cast<CScript*>(host);
}

void CScript::push_reference(lua_State* on, int reference) const {
    lua_rawgeti(on, LUA_REGISTRYINDEX, reference);
}

// math.random and math.randomseed as the library has them, on the scripts'
// own stream instead of the C library's generator.
int CScript::script_random(lua_State* on) {
    CScript* host = host_of(on);
    const double r = host ? host->random.uniform() : 0;
    switch (lua_gettop(on)) {
    case 0:
        lua_pushnumber(on, r);
        break;
    case 1: {
        int upper = clamp_to_int(luaL_checknumber(on, 1));
        luaL_argcheck(on, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(on, std::floor(r * upper) + 1);
        break;
    }
    case 2: {
        int lower = clamp_to_int(luaL_checknumber(on, 1));
        int upper = clamp_to_int(luaL_checknumber(on, 2));
        luaL_argcheck(on, lower <= upper, 2, "interval is empty");
        lua_pushnumber(on, std::floor(r * (static_cast<double>(upper) - lower + 1)) + lower);
        break;
    }
    default:
        return luaL_error(on, "wrong number of arguments");
    }
    return 1;
}

int CScript::script_randomseed(lua_State* on) {
    int seed = clamp_to_int(luaL_checknumber(on, 1));
    if (CScript* host = host_of(on))
        host->random.reseed(static_cast<std::uint32_t>(seed), RANDOM_SCRIPTS);
    return 0;
}

void* CScript::allocate(void* owner, void* block, std::size_t old_size, std::size_t new_size) {
    auto* host = static_cast<CScript*>(owner);
    // Lua 5.1 hands an old size of 0 exactly when there is no block.
    if (new_size == 0) {
        std::free(block);
        host->memory_used -= old_size;
        return nullptr;
    }
    // Growing past the limit is refused, which Lua raises as "not enough
    // memory" in the script that asked; shrinking never is.
    const std::size_t used = host->memory_used - old_size + new_size;
    if (used > host->memory_used && used > host->memory_allowed) {
        host->memory_refused = true;
        return nullptr;
    }
    void* moved = std::realloc(block, new_size);
    if (!moved)
        return nullptr;
    host->memory_used = used;
    return moved;
}

int CScript::panic(lua_State* on) {
    // Only reached by a fault of the host itself: everything it does
    // outside a protected call fits its reserve.
    game::log_line(std::string("PANIC: unprotected error in call to Lua API (") +
                   (lua_tostring(on, -1) ? lua_tostring(on, -1) : "?") + ")");
    return 0;
}

CScript::CScript() {
    state = lua_newstate(allocate, this);
    if (!state) {
        game::fatal("Lua could not start: not enough memory");
    }
    lua_atpanic(state, panic);
    luaL_openlibs(state);
    script::limit_libraries(state);
    guard_library();
    lua_newtable(state);
    set_global_raw(state, "AI_table");
    set_time_limit(SLICE_TIME_LIMIT);

    lua_newtable(state);
    anchors_reference = luaL_ref(state, LUA_REGISTRYINDEX);
    service = lua_newthread(state);
    luaL_ref(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, this);
    lua_pushcclosure(state, store_anchor_protected, 1);
    anchor_function_reference = luaL_ref(state, LUA_REGISTRYINDEX);
    // Made once, so that a protected call never has to allocate its
    // message handler.
    lua_pushcfunction(state, message_handler);
    handler_reference = luaL_ref(state, LUA_REGISTRYINDEX);
    // Compiled conditions by their text, held weakly.
    lua_newtable(state);
    lua_newtable(state);
    lua_pushliteral(state, "v");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    conditions_reference = luaL_ref(state, LUA_REGISTRYINDEX);

    // math.random draws from the scripts' stream.
    lua_getglobal(state, "math");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, script_random);
        lua_setfield(state, -2, "random");
        lua_pushcfunction(state, script_randomseed);
        lua_setfield(state, -2, "randomseed");
    }
    lua_pop(state, 1);

    // Threads made later inherit the hook from the state that makes them.
    lua_sethook(state, count_hook, LUA_MASKCOUNT, HOOK_INTERVAL);
    calls = lua_newthread(state);
    luaL_ref(state, LUA_REGISTRYINDEX);
    // A thread whose body is a C function runs it through this Lua
    // function: Lua 5.1 cannot resume a coroutine whose main function is a
    // C function that yielded (thread_start(wait_time, "", 60) would crash
    // at its second slice), while a yield under a Lua caller resumes fine.
    luaL_loadstring(state, "local body = ... return body(select(2, ...))");
    body_caller_reference = luaL_ref(state, LUA_REGISTRYINDEX);
}

CScript::~CScript() {
    tell_repeats();
    lua_close(state);
    if (holding_clock || in_step)
        cpu_ticks::release();
}

int CScript::load_chunk(lua_State* on, const std::string& name) {
    const std::string path = data_path(name + ".luc");
    std::string bytes;
    EDataRead read = read_data_file(path.c_str(), SCRIPT_LIMIT, bytes);
    if (read == DATA_TOO_LARGE) {
        // Cut short, a chunk may still compile and run its first half
        // without a word; a script past the limit runs nothing at all.
        tell("script " + name + ": " + path + " is larger than " + std::to_string(SCRIPT_LIMIT) +
             " bytes; it is not loaded");
        ++errors;
        lua_pushfstring(on, "%s is larger than %d bytes", path.c_str(),
                        static_cast<int>(SCRIPT_LIMIT));
        return LUA_ERRSYNTAX;
    }
    if (debug && read == DATA_MISSING)
        tell("script " + name + ": " + path +
             " is neither in vexal/ nor in vexal.dat; it runs as nothing");
    const int status = load_buffer(on, bytes, name);
    if (status != 0)
        script_error(on, ("loading script " + name).c_str(), true, false);
    return status;
}

int CScript::load_buffer(lua_State* on, const std::string& bytes, const std::string& chunk_name) {
    SReaderState load{&bytes};
    // Parsing, and reading a precompiled chunk, allocate as the file asks
    // (a chunk may declare millions of constants): it counts as script
    // work against the memory limit.
    enter(on, instruction_budget);
    const int status = lua_load(on, whole_chunk, &load, chunk_name.c_str());
    leave();
    return status;
}

int CScript::run_script(const std::string& name) {
    int status = load_chunk(calls, name);
    if (status == 0) {
        status = protected_call(calls, 0, 0);
        if (status != 0)
            script_error(calls, ("script " + name).c_str(), true, false);
    }
    if (status != 0)
        lua_pop(calls, 1); // the error value
    return status;
}

int CScript::run_function(const std::string& name) {
    // Looked up raw: a metatable on the globals must not run script code
    // outside a protected call.
    lua_pushlstring(calls, name.data(), name.size());
    lua_rawget(calls, LUA_GLOBALSINDEX);
    if (lua_type(calls, -1) != LUA_TFUNCTION) {
        lua_pop(calls, 1);
        return 0;
    }
    // The callbacks of one step share one budget: callbacks that set each
    // other off (a graze that makes a bullet that grazes...) end the step
    // with an error instead of never.
    if (callback_budget <= 0) {
        lua_pop(calls, 1);
        report("callback " + name + " not run: the callbacks of this frame have run " +
                   std::to_string(instruction_budget) + " instructions",
               true);
        return LUA_ERRRUN;
    }
    const std::int64_t budget = std::min(instruction_budget, callback_budget);
    int status = protected_call(calls, 0, 0, budget);
    callback_budget -= budget - instructions_left;
    if (status != 0) {
        script_error(calls, ("callback " + name).c_str(), true, false);
        lua_pop(calls, 1);
    }
    return status;
}

double CScript::memory_kib() const {
    return static_cast<double>(memory_used) / 1024.0;
}

void CScript::begin_step() {
    callback_budget = instruction_budget;
    if (!in_step && !holding_clock)
        cpu_ticks::hold();
    in_step = true;
}

void CScript::end_step() {
    if (in_step && !holding_clock)
        cpu_ticks::release();
    in_step = false;
}

void CScript::set_time_limit(double seconds) {
    time_limit = seconds;
    limit_ticks = cpu_ticks::of_seconds(seconds);
}

std::string CScript::caller_place(lua_State* on) const {
    // Level 1 is the script code that called the running C function.
    return debug ? author_place(on, 1) : "";
}

void CScript::frames_of(lua_State* on, int from, std::string& innermost,
                        std::string& author) const {
    innermost.clear();
    author.clear();
    lua_Debug record;
    for (int level = from; lua_getstack(on, level, &record); ++level) {
        lua_getinfo(on, "Sl", &record);
        if (record.currentline <= 0)
            continue;
        const bool in_level = !level_chunk.empty() && level_chunk == record.source;
        const std::string place =
            std::string(record.short_src) + ":" + std::to_string(record.currentline);
        if (innermost.empty()) {
            innermost = place;
            if (in_level)
                return;
        } else if (in_level) {
            author = place;
            return;
        }
    }
}

std::string CScript::author_place(lua_State* on, int from) const {
    std::string innermost, author;
    frames_of(on, from, innermost, author);
    if (innermost.empty())
        return "";
    return author.empty() ? innermost + ":" : author + " (in " + innermost + "):";
}

std::string CScript::with_author_first(const std::string& message, const std::string& innermost,
                                       const std::string& author) {
    if (author.empty())
        return message;
    // The place the message starts with, which is where the error was
    // raised: the innermost code's, or another that error(..., level) named.
    std::string place = innermost, rest = message;
    if (message.rfind(innermost + ": ", 0) == 0) {
        rest = message.substr(innermost.size() + 2);
    } else if (message.rfind("[string \"", 0) == 0) {
        const std::size_t close = message.find("\"]:");
        std::size_t end = close == std::string::npos ? 0 : close + 3;
        while (end > 0 && end < message.size() &&
               std::isdigit(static_cast<unsigned char>(message[end])))
            ++end;
        if (end > close + 3 && message.compare(end, 2, ": ") == 0) {
            place = message.substr(0, end);
            rest = message.substr(end + 2);
        }
    }
    // A place in the level already is the author's own.
    if (place.compare(0, author.rfind(':'), author, 0, author.rfind(':')) == 0)
        return message;
    return author + " (in " + place + "): " + rest;
}

void CScript::set_moment(long long step, const std::string& mark) {
    // A level may mark a million times a frame: the text is made anew only
    // when it changes.
    if (step == moment_step && mark == moment_mark && !moment_text.empty())
        return;
    moment_step = step;
    moment_mark = mark;
    moment_text = "[step " + std::to_string(step) + (mark.empty() ? "" : ", mark " + mark) + "] ";
}

void CScript::tell(const std::string& line) const {
    game::log_line(moment_text + line);
}

std::string CScript::script_place(lua_State* on, int from) {
    lua_Debug record;
    for (int level = from; lua_getstack(on, level, &record); ++level) {
        lua_getinfo(on, "Sl", &record);
        if (record.currentline > 0)
            return std::string(record.short_src) + ":" + std::to_string(record.currentline) + ":";
    }
    return "";
}

void CScript::failed_condition(lua_State* on, const std::string& text, lua_State* waiting,
                               const char* consequence) {
    // One line says the error, where the condition is waited on and what
    // holding does there; a warning for the report.
    const std::string where = waiting ? author_place(waiting, 0) : "";
    const std::string what = "condition \"" + text + "\" (" +
                             (where.empty() ? "" : "waited on at " + where + "; ") +
                             "it counts as true, so " + consequence + ")";
    script_error(on, what.c_str(), false, false);
    keep_warning(where, "condition \"" + text + "\" failed, so " + consequence);
}

bool CScript::keep_warning(const std::string& where, const std::string& message) {
    if (stopping == STOP_FATAL)
        return false;
    ++warning_count;
    const std::string line =
        shortened(where.empty() ? message : where + " " + message, KEPT_LINE_LIMIT);
    if (warnings.size() < KEPT_WARNINGS &&
        std::find(warnings.begin(), warnings.end(), line) == warnings.end())
        warnings.push_back(line);
    return true;
}

void CScript::warn(lua_State* on, const std::string& message) {
    warn_at(author_place(on, 1), message);
}

void CScript::warn_always(lua_State* on, const std::string& message) {
    const std::string where = author_place(on, 1);
    if (debug) {
        warn_at(where, message);
        return;
    }
    keep_warning(where, message);
    tell(shown_line("warning: " + (where.empty() ? message : where + " " + message)));
}

void CScript::warn_at(const std::string& where, const std::string& message) {
    keep_warning(where, message);
    report("warning: " + (where.empty() ? message : where + " " + message), false);
}

int CScript::message_handler(lua_State* on) {
    if (CScript* host = host_of(on)) {
        host->handler_traceback = traceback(on, 1);
        host->frames_of(on, 1, host->handler_innermost, host->handler_author);
    }
    lua_settop(on, 1);
    return 1; // the error value, unchanged
}

void CScript::script_error(lua_State* on, const char* what, bool counted, bool dead_coroutine) {
    // The error that carries a fatal one out of the scripts is no script's.
    if (stopping == STOP_FATAL)
        return;
    if (counted)
        ++errors;
    if (!debug)
        return;
    std::string message = lua_isstring(on, -1)
                              ? lua_tostring(on, -1)
                              : std::string("(error value: ") + luaL_typename(on, -1) + ")";
    // The context belongs to this error only if the error is about the
    // arguments of the function that left it.
    if (!argument_context.empty() &&
        (message.find("Wrong arguments number!") != std::string::npos ||
         (message.find("bad argument") != std::string::npos &&
          message.find("'" + argument_function + "'") != std::string::npos))) {
        message += " (" + argument_context + ")";
    }
    argument_context.clear();
    if (!detail_key.empty() && message.find(detail_key) != std::string::npos)
        message += " (" + error_detail + ")";
    detail_key.clear();
    std::string trace = dead_coroutine ? traceback(on, 0) : handler_traceback;
    handler_traceback.clear();
    // An error inside a helper is the level's to mend: its line first.
    std::string innermost = handler_innermost, author = handler_author;
    if (dead_coroutine)
        frames_of(on, 0, innermost, author);
    handler_innermost.clear();
    handler_author.clear();
    message = with_author_first(message, innermost, author);
    if (counted)
        last_error =
            shortened(moment_text + message.substr(0, message.find('\n')), KEPT_LINE_LIMIT);
    std::string text = "script error in " + std::string(what) + ": " + message;
    if (!trace.empty())
        text += "\n" + trace;
    report(text, false);
}

void CScript::report(const std::string& message, bool counted) {
    if (stopping == STOP_FATAL)
        return;
    if (counted)
        ++errors;
    if (!debug)
        return;
    // The same error every frame (a failing callback, say) is told once,
    // with a count when something else comes.
    if (message == last_report) {
        ++repeats;
        return;
    }
    tell_repeats();
    last_report = message;
    // What scripts put in an error or a warning (names, texts) reaches the
    // terminal spelt out.
    tell(shown_line(message));
}

void CScript::tell_repeats() {
    if (repeats > 0)
        tell("(the error above happened " + std::to_string(repeats + 1) + " times in a row)");
    repeats = 0;
}

void CScript::enter(lua_State* on, std::int64_t budget) {
    if (depth++ > 0)
        return;
    memory_allowed = memory_limit;
    instructions_left = budget;
    if (!in_step && !holding_clock) {
        cpu_ticks::hold();
        holding_clock = true;
    }
    slice = time_guard->next_slice();
    slice_ticks = cpu_ticks::now();
    calls_since_hook = 0;
    stopping = STOP_NONE;
    const SGuardStop* recorded = time_guard->replayed_stop(slice);
    has_replayed_stop = recorded != nullptr;
    if (recorded)
        replayed_stop = *recorded;
    // The count starts afresh with the slice, and the hook never comes
    // later than the budget's end: the budget stops a slice at the same
    // instruction in every run.
    lua_sethook(
        on, count_hook, LUA_MASKCOUNT,
        static_cast<int>(std::min<std::int64_t>(HOOK_INTERVAL, std::max<std::int64_t>(budget, 1))));
    // What a call caught with pcall left behind belongs to no later
    // error.
    argument_context.clear();
}

void CScript::leave() {
    if (--depth > 0)
        return;
    // The slice ended (or was stopped otherwise) before the place where
    // the recorded run's time guard stopped it.
    if (has_replayed_stop) {
        has_replayed_stop = false;
        time_guard->missed_replayed();
    }
    if (holding_clock) {
        holding_clock = false;
        cpu_ticks::release();
    }
    memory_allowed = memory_limit + HOST_RESERVE;
    if (memory_refused) {
        // A script ran into the memory limit. What it held may be garbage
        // now, but the collector would wait for the memory to double first,
        // which the limit never allows: collect it now, with no script
        // running.
        memory_refused = false;
        lua_gc(service, LUA_GCCOLLECT, 0);
    }
}

int CScript::protected_call(lua_State* on, int arguments, int results) {
    return protected_call(on, arguments, results, instruction_budget);
}

int CScript::protected_call(lua_State* on, int arguments, int results, std::int64_t budget) {
    if (stopping == STOP_FATAL)
        return refuse_after_fatal(on, arguments + 1);
    // With debug on, a message handler below the function takes the
    // traceback where the error happened, before the stack unwinds.
    int handler = 0;
    if (debug && lua_checkstack(on, 1)) {
        handler = lua_gettop(on) - arguments;
        push_reference(on, handler_reference);
        lua_insert(on, handler);
    }
    protected_states.push_back(on);
    enter(on, budget);
    int status = lua_pcall(on, arguments, results, handler);
    leave();
    protected_states.pop_back();
    if (handler)
        lua_remove(on, handler);
    if (stopping == STOP_FATAL)
        throw_held_fatal();
    return status;
}

int CScript::resume(lua_State* on, int arguments) {
    if (stopping == STOP_FATAL)
        return refuse_after_fatal(on, arguments);
    enter(on, instruction_budget);
    int status = lua_resume(on, arguments);
    leave();
    if (stopping == STOP_FATAL)
        throw_held_fatal();
    return status;
}

void CScript::hold_fatal(const std::string& message) noexcept {
    if (stopping == STOP_FATAL)
        return;
    try {
        fatal_message = message;
    } catch (const std::bad_alloc&) {
        fatal_message.clear();
    }
    stopping = STOP_FATAL;
    // Every instruction of a state that raised it raises it again
    // (raise_fatal): a pcall that catches the error is left at its next
    // instruction. Any other state still running (one that resumed this
    // coroutine) raises it at its next hook, and every script function and
    // guarded library call at once.
}

void CScript::raise_fatal(lua_State* on) {
    // A pcall on this state that catches the error is left at its next
    // instruction too.
    lua_sethook(on, count_hook, LUA_MASKCOUNT, 1);
    // The message is no script's to read; nil would do as well, but a
    // text shows in a traceback what stopped the script.
    lua_pushlstring(on, fatal_message.data(), fatal_message.size());
    lua_error(on);
    std::abort(); // lua_error does not return
}

int CScript::refuse_after_fatal(lua_State* on, int values) {
    throw_held_fatal();
    // Nothing is allocated: the slots of the values popped take the error
    // value.
    lua_pop(on, values);
    lua_pushnil(on);
    return LUA_ERRRUN;
}

void CScript::throw_held_fatal() {
    if (stopping != STOP_FATAL || depth > 0)
        return;
    // Back in the host's own frame, with no Lua frame between it and the
    // loop that catches the error.
    std::string message;
    message.swap(fatal_message);
    stopping = STOP_NONE;
    throw game::CFatalError(message);
}

void CScript::set_yield(int (*yield)(lua_State* state)) {
    lua_getglobal(state, "coroutine");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, yield);
        lua_setfield(state, -2, "yield");
    }
    lua_pop(state, 1);
}

bool CScript::may_yield(lua_State* on) const {
    for (lua_State* entry : protected_states)
        if (entry == on)
            return false;
    return true;
}

void CScript::count_hook(lua_State* on, lua_Debug*) {
    CScript* host = host_of(on);
    if (!host || host->depth == 0)
        return;
    // The interval is what this state ran since its count was last set:
    // only hooks change it, and only at a hook, so no instruction goes
    // uncounted.
    const int interval = lua_gethookcount(on);
    host->instructions_left -= interval;
    host->calls_since_hook = 0;
    if (host->stopping == STOP_NONE) {
        if (host->instructions_left <= 0)
            host->stopping = STOP_BUDGET;
        else if (host->time_is_up())
            host->stopping = STOP_TIME;
    }
    if (host->stopping == STOP_NONE) {
        const int wanted =
            static_cast<int>(std::min<std::int64_t>(HOOK_INTERVAL, host->instructions_left));
        if (wanted != interval)
            lua_sethook(on, count_hook, LUA_MASKCOUNT, wanted);
        return;
    }
    // From now on every instruction of this state raises again, so a loop
    // that catches the error with pcall is stopped at its next instruction
    // outside the pcall.
    lua_sethook(on, count_hook, LUA_MASKCOUNT, 1);
    host->raise_stop(on);
}

bool CScript::time_is_up() {
    const auto counted = static_cast<std::uint32_t>(
        std::min<std::int64_t>(instruction_budget - instructions_left, UINT32_MAX));
    if (has_replayed_stop) {
        if (counted == replayed_stop.instructions && calls_since_hook == replayed_stop.calls) {
            has_replayed_stop = false;
            time_guard->made_replayed(replayed_stop);
            return true;
        }
        // Counts only grow: a slice past its recorded place never meets it.
        if (counted > replayed_stop.instructions) {
            has_replayed_stop = false;
            time_guard->missed_replayed();
        }
    }
    // The clock always runs, a recorded stop or not: a recording can add a
    // stop, never take one away.
    const int factor = time_guard->limit_factor();
    if (std::uint32_t(cpu_ticks::now() - slice_ticks) <= std::uint64_t(limit_ticks) * factor)
        return false;
    if (has_replayed_stop) {
        has_replayed_stop = false;
        time_guard->missed_replayed();
    }
    time_guard->note(SGuardStop{slice, counted, calls_since_hook});
    if (factor > 1)
        report("a slice ran " + std::to_string(factor) +
                   " times the time limit in a replay whose run did not stop it there; stopped",
               false);
    return true;
}

void CScript::raise_stop(lua_State* on) {
    if (stopping == STOP_FATAL)
        raise_fatal(on);
    // Level 0 is the running function itself: a hook has no frame of its
    // own, and a guarded library call is the running function.
    luaL_where(on, stopping == STOP_TIME && calls_since_hook > 0 ? 1 : 0);
    if (stopping == STOP_TIME)
        lua_pushfstring(on, "ran for more than %f seconds without waiting or returning; stopped",
                        static_cast<lua_Number>(time_limit));
    else
        lua_pushfstring(on, "ran %d instructions without waiting or returning; stopped",
                        static_cast<int>(instruction_budget));
    lua_concat(on, 2);
    lua_error(on);
    std::abort(); // lua_error does not return
}

int CScript::guarded_call(lua_State* on) {
    CScript* host = host_of(on);
    if (host && host->depth > 0) {
        if (host->calls_since_hook < UINT16_MAX)
            ++host->calls_since_hook;
        if (host->stopping == STOP_NONE && host->time_is_up())
            host->stopping = STOP_TIME;
        if (host->stopping != STOP_NONE)
            host->raise_stop(on);
    }
    // The library's own function runs in this call's place, so its errors
    // name it as they always have.
    auto function = reinterpret_cast<lua_CFunction>(lua_touserdata(on, lua_upvalueindex(1)));
    return function(on);
}

void CScript::guard_library() {
    // The library functions whose cost grows with their arguments: the
    // string and table libraries (searching, replacing, repeating,
    // formatting, sorting, joining, shifting), and those of the base
    // library that unpack, compile or collect.
    static const char* const TABLES[] = {"string", "table"};
    static const char* const GLOBALS[] = {"unpack",     "select", "collectgarbage",
                                          "loadstring", "load",   "tostring"};
    auto wrap = [&](int table) {
        // Replaces the C function on top (its key below it) in the table
        // at index table by its guarded form; pops both. A function with
        // upvalues of its own is left as it is.
        lua_CFunction original = lua_tocfunction(state, -1);
        const bool own_upvalues = original && lua_getupvalue(state, -1, 1) != nullptr;
        if (own_upvalues)
            lua_pop(state, 1);
        lua_pop(state, 1); // the value; the key stays for rawset
        if (!original || own_upvalues) {
            lua_pop(state, 1);
            return;
        }
        lua_pushlightuserdata(state, reinterpret_cast<void*>(original));
        lua_pushcclosure(state, guarded_call, 1);
        lua_rawset(state, table);
    };
    for (const char* name : TABLES) {
        lua_getglobal(state, name);
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            continue;
        }
        const int table = lua_gettop(state);
        // Keys are collected first: a table may not gain or lose keys while
        // next walks it, and replacing values is allowed but simplest apart.
        std::vector<std::string> keys;
        lua_pushnil(state);
        while (lua_next(state, table) != 0) {
            if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1))
                keys.emplace_back(lua_tostring(state, -2));
            lua_pop(state, 1);
        }
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            lua_pushstring(state, key.c_str());
            lua_pushvalue(state, -1);
            lua_rawget(state, table);
            wrap(table);
        }
        lua_pop(state, 1);
    }
    for (const char* name : GLOBALS) {
        lua_pushstring(state, name);
        lua_pushvalue(state, -1);
        lua_rawget(state, LUA_GLOBALSINDEX);
        wrap(LUA_GLOBALSINDEX);
    }
}

void CScript::limit_to_data_set(const script::SSandbox& sandbox) {
    script::limit_to_data_set(service, sandbox);
}

// The setters store raw, on the service thread: its stack is the host's own
// and small, so storing never has to grow a stack that a script filled.
void CScript::set_integer(const char* name, int value) {
    lua_pushinteger(service, value);
    set_global_raw(service, name);
}

namespace {

// The key of a thread in AI_table: "0x" and its start number in
// hexadecimal. Made from the number, not the thread's address, so that the
// table's layout is the same in every run.
size_t anchor_key(std::uint64_t number, char (&text)[32]) {
    int length = std::snprintf(text, sizeof text, "0x%" PRIx64, number);
    return static_cast<size_t>(length);
}

} // namespace

bool CScript::anchor(lua_State* holder, std::uint64_t number) {
    lua_pushvalue(holder, -1);
    lua_xmove(holder, service, 1);
    return store_anchor(number);
}

void CScript::release(std::uint64_t number) {
    // Letting go is the host's own bookkeeping, even inside a script at
    // its cap: on the reserve, so that the anchor surely goes.
    const std::size_t allowed = memory_allowed;
    memory_allowed = memory_limit + HOST_RESERVE;
    lua_pushnil(service);
    store_anchor(number);
    memory_allowed = allowed;
}

bool CScript::store_anchor(std::uint64_t number) {
    lua_State* on = service;
    push_reference(on, anchor_function_reference);
    lua_insert(on, -2);
    lua_pushnumber(on, static_cast<lua_Number>(number));
    if (lua_pcall(on, 2, 0, 0) == 0)
        return true;
    lua_pop(on, 1);
    return false;
}

// Sets the anchor of the number (argument 2) to the value (argument 1)
// and, while AI_table is a table, the thread's key there. A nil value
// removes it; the key is only removed from AI_table where it is, since a
// script's own table would have to grow for a new key.
int CScript::store_anchor_protected(lua_State* on) {
    const auto* host = static_cast<const CScript*>(lua_touserdata(on, lua_upvalueindex(1)));
    const auto number = static_cast<std::uint64_t>(lua_tonumber(on, 2));
    char key[32];
    const size_t length = anchor_key(number, key);
    const bool removing = lua_isnil(on, 1);
    host->push_reference(on, host->anchors_reference);
    lua_pushvalue(on, 2);
    lua_pushvalue(on, 1);
    lua_rawset(on, -3);
    lua_pop(on, 1);
    lua_pushliteral(on, "AI_table");
    lua_rawget(on, LUA_GLOBALSINDEX);
    if (!lua_istable(on, -1))
        return 0;
    lua_pushlstring(on, key, length);
    if (removing) {
        lua_pushvalue(on, -1);
        lua_rawget(on, -3);
        if (lua_isnil(on, -1))
            return 0;
        lua_pop(on, 1);
    }
    lua_pushvalue(on, 1);
    lua_rawset(on, -3);
    return 0;
}

void CScript::push_body_caller(lua_State* on) const {
    push_reference(on, body_caller_reference);
}

bool CScript::check_cond(const std::string& text, lua_State* waiting, const char* consequence) {
    lua_State* on = calls;
    // A condition that cannot even be evaluated holds, like one that fails.
    if (!lua_checkstack(on, 4))
        return true;
    // Compiled once and kept while it is in use: the cache holds its chunks
    // weakly, so conditions made up on the fly do not pile up.
    // The cache is the host's: its keys and its growth are paid from the
    // reserve, so that no memory error can be raised here, where nothing
    // could catch it (or only across the text's copies).
    const std::size_t allowed = memory_allowed;
    memory_allowed = memory_limit + HOST_RESERVE;
    push_reference(on, conditions_reference);
    lua_pushlstring(on, text.data(), text.size());
    lua_rawget(on, -2);
    memory_allowed = allowed;
    if (!lua_isfunction(on, -1)) {
        lua_pop(on, 1);
        std::string chunk = "return (" + text + ")";
        enter(on, instruction_budget);
        int loaded = luaL_loadstring(on, chunk.c_str());
        leave();
        if (loaded != 0) {
            // A condition that does not compile holds.
            failed_condition(on, text, waiting, consequence);
            lua_pop(on, 2);
            return true;
        }
        memory_allowed = memory_limit + HOST_RESERVE;
        lua_pushlstring(on, text.data(), text.size());
        lua_pushvalue(on, -2);
        lua_rawset(on, -4);
        memory_allowed = allowed;
    }
    lua_remove(on, -2);
    if (protected_call(on, 0, 1) != 0) {
        // Nor does one that raises an error.
        failed_condition(on, text, waiting, consequence);
        lua_pop(on, 1);
        return true;
    }
    bool value = lua_toboolean(on, -1) != 0;
    lua_pop(on, 1);
    return value;
}
