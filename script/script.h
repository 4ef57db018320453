// CScript owns the one Lua 5.1 state of a level (the host state) and runs
// everything in it: the start-up scripts "init" and "hero", the hero
// callbacks and conditions, and for its CScriptThreads the level body and
// the script threads. It knows nothing of the world: the script functions
// are registered by the glue above it (bind/), and whoever must run a
// callback asks for it by name.
//
// The start-up scripts, the callbacks and the conditions run through
// protected calls on a thread of their own that is never suspended (the call
// thread). Lua 5.1 misreads a protected call on a suspended coroutine while a
// hook is set: after each hook call it takes the coroutine's suspended status
// for a yield of the hook and returns from the running function midway.
//
// No script can crash the engine or hang it past these guards (a script can
// still end the game on purpose, with os.exit where it has the full library,
// or by a fatal mistake such as drawing a sheet it never loaded, which ends
// it through the host as below):
//  - a yield is refused with a Lua error wherever the host did not resume
//    the code (callbacks, conditions, the start-up scripts while they load),
//    since Lua 5.1 would let it through a host-made protected call and
//    corrupt the suspended coroutine;
//  - every value count that a script controls is checked against the stack;
//  - a slice that runs past the instruction budget is stopped with a Lua
//    error at exactly that count, the same in every run; the callbacks of
//    one step share one budget;
//  - a slice (a thread's, the level body's, one callback, one condition)
//    that spends more than the time limit of the main thread's processor
//    time is stopped too. Each slice pays only for its own time, and a
//    stopped or descheduled process spends none. Where such a stop lands
//    depends on the machine, so it is kept (script/time_guard.h): a replay
//    stops the same slice at the same count, and a recorded stop never
//    takes a slice out from under the clock;
//  - Lua's memory has a cap: past it an allocation fails as Lua expects,
//    with "not enough memory" for the script that asked, while the host's
//    own work outside any script draws on a reserve above the cap and so
//    never fails;
//  - the host reads and writes its globals raw, so metatables on the globals
//    cannot raise errors outside a protected call;
//  - the few library functions that reach past a script's own values (the
//    debug library's writers, native libraries, precompiled chunks, file
//    finalizers) are refused, and a data set that is not trusted reaches no
//    file but its own and those of a folder of its own, and runs no program
//    (script/library_limits.h);
//  - a fatal error (base/log.h) that C++ code called from a script raises
//    is never thrown through Lua's frames, which are C without unwind
//    tables: the script API's guard hands it to the host (hold_fatal),
//    and from then on every script of the host raises it again at its next
//    instruction, so a pcall cannot swallow it, and no further script code
//    is started, until the host's outermost call has returned; that call
//    then throws it from the host's own frame.
//
// Diagnostics: with debug on, every script error (with its place and
// traceback), refused wait, failed load and log text goes to standard error;
// without it the host stays silent, but for scripts too large to load and
// warnings told always. Every line a script causes there starts with the
// world step under way and the last mark the run made, which the engine
// tells the host before each step ("[step 5160, mark boss2] "). A place in
// a helper (code of another chunk than the running level's, the hero
// script's say) names the nearest frame of the level first:
// "[string "level3"]:120 (in [string "hero"]:415): incorrect proto".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/guard_stop.h"
#include "base/random.h"
#include "script/time_guard.h"

struct lua_State;
class CScriptThreads;
namespace script {
struct SSandbox;
}

class CScript {
  public:
    // Lua VM instructions one slice may run without returning or waiting;
    // the callbacks of one world step share one such budget.
    static constexpr std::int64_t DEFAULT_INSTRUCTION_BUDGET = 100000000;
    // Processor seconds one slice may run, whatever it runs: a loop around
    // slow library calls runs few instructions but would freeze the game.
    static constexpr double SLICE_TIME_LIMIT = 3.0;
    // Bytes Lua may hold for the scripts (--lua-memory changes it).
    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = std::size_t(1) << 30;
    // Room above the limit for the host's own bookkeeping outside any
    // script (anchors, globals, messages), so that a script at the limit
    // can never make an unprotected call fail.
    static constexpr std::size_t HOST_RESERVE = std::size_t(16) << 20;
    // The most bytes a script file may hold; a larger one is not loaded.
    static constexpr std::size_t SCRIPT_LIMIT = 1048576;

    CScript();
    ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Loads and runs "vexal/" + name + ".luc"; errors end it silently.
    int run_script(const std::string& name);
    // Calls the global function name, if it is one, in protected mode, on
    // the budget that the callbacks of this step share.
    int run_function(const std::string& name);
    // A world step starts: the callbacks' shared budget is full again; the
    // processor clock counts until the step ends.
    void begin_step();
    void end_step();

    // Sets a global, raw.
    void set_integer(const char* name, int value);

    // Limits the libraries to what a data set that is not trusted may use
    // (script/library_limits.h); once, before any script runs.
    void limit_to_data_set(const script::SSandbox& sandbox);

    // Reads a script file as a chunk onto the state; a missing file is an
    // empty chunk (reported with debug on), a file past SCRIPT_LIMIT fails
    // to load (reported always).
    int load_chunk(lua_State* on, const std::string& name);
    // Loads bytes (source or precompiled) as a chunk named chunk_name onto
    // the state, as the game loads its scripts: under the scripts' memory
    // cap, with Lua's own checks of precompiled chunks. 0 leaves the chunk,
    // anything else the message (LUA_ERRMEM: not enough memory).
    int load_buffer(lua_State* on, const std::string& bytes, const std::string& chunk_name);
    // Evaluates the condition on the call thread; one that does not compile
    // or raises an error holds, and is a warning at the place the thread
    // `waiting` waits (when given) that says what holding does there
    // (`consequence`: "the wait ends"). Compiled conditions are kept while
    // in use.
    bool check_cond(const std::string& text, lua_State* waiting = nullptr,
                    const char* consequence = "it holds");
    // lua_resume with the instruction budget.
    int resume(lua_State* on, int arguments);
    // Protected call on any state that also records that the state is inside
    // a host-made protected call, so a yield from there can be refused.
    int protected_call(lua_State* state, int arguments, int results);
    // The same on a budget of its own.
    int protected_call(lua_State* state, int arguments, int results, std::int64_t budget);
    // Whether code running on state may yield: not while it runs inside a
    // protected call the host made on it and no later resume took over.
    bool may_yield(lua_State* state) const;
    // Replaces the standard library's coroutine.yield, which must refuse
    // where the host did not resume the code, as the waits do.
    void set_yield(int (*yield)(lua_State* state));

    // Keeps a thread (the value on top of holder's stack, left there) from
    // the collector under its start number, where no script can reach it,
    // and mirrors it in AI_table under "0x" and the number in hexadecimal;
    // false, with nothing kept, when the scripts' memory is at its cap (the
    // caller raises the script's error where it safely can). release lets
    // it go again, on the host's reserve.
    bool anchor(lua_State* holder, std::uint64_t number);
    void release(std::uint64_t number);
    // Pushes onto `on` the Lua function that runs a thread's body when the
    // body is a C function (Lua 5.1 cannot resume a coroutine whose main
    // function is a C function that yielded).
    void push_body_caller(lua_State* on) const;

    // Counts (when counted) and, with debug on, reports the error value on
    // top of `on`, which stays there; `what` says what failed. The traceback
    // is taken from `on` itself when it is a coroutine that died, else from
    // what the message handler of the protected call saw.
    void script_error(lua_State* on, const char* what, bool counted, bool dead_coroutine);
    // Reports a message about a script (with debug on), counted as one of
    // its errors when counted.
    void report(const std::string& message, bool counted);

    // A mistake in a script that the game carries on past (a thread that
    // starts nothing, a prototype on a sheet not loaded yet, a condition
    // that raised): counted, kept for the report after the script's place
    // (the first KEPT_WARNINGS different ones, each cut to KEPT_LINE_LIMIT
    // bytes), and told with debug on. warn takes the place from the script
    // code running on `on`.
    void warn(lua_State* on, const std::string& message);
    void warn_at(const std::string& place, const std::string& message);
    static constexpr std::size_t KEPT_WARNINGS = 20;
    static constexpr std::size_t KEPT_LINE_LIMIT = 1000;
    long long get_warning_count() const { return warning_count; }
    const std::vector<std::string>& get_warnings() const { return warnings; }
    // "chunk:line:" of the innermost script code on `on`, from `level` out
    // (debug or not), or "".
    static std::string script_place(lua_State* on, int level);
    // The same as the author reads it: when that code is not the running
    // level's, the level's nearest frame first, "[string "level3"]:120 (in
    // [string "hero"]:415):".
    std::string author_place(lua_State* on, int level) const;
    // A warning told always, with debug on or not (a pattern that did not
    // load): counted and kept as warn does.
    void warn_always(lua_State* on, const std::string& message);

    // The chunk of the running level ("level3", "title"), whose frames are
    // the author's own; the threads set it when they load the level.
    void set_level_chunk(const std::string& name) { level_chunk = name; }
    // The world step under way and the last mark made ("" before any), told
    // by the engine before each step; a mark made during the step is the
    // last from then on.
    void set_moment(long long step, const std::string& mark);
    void set_moment_mark(const std::string& mark) {
        if (moment_step > 0)
            set_moment(moment_step, mark);
    }
    // "[step 5160, mark boss2] ", "[step 12] ", or "[start-up] " before the
    // first step: what starts every line a script causes.
    const std::string& moment() const { return moment_text; }
    // Writes a line a script caused on the error stream, after the moment.
    void tell(const std::string& line) const;
    // Words for the next error that holds `key` when it is reported with
    // debug on: "incorrect proto" stays the error, and this says which
    // number and what the numbers are.
    void note_error_detail(const std::string& key, const std::string& detail) {
        detail_key = key;
        error_detail = detail;
    }

    void set_debug(bool on) { debug = on; }
    bool is_debug() const { return debug; }
    // Errors that ended the start-up scripts, the level body, a thread or a
    // callback (conditions that fail count as true and are not counted).
    long long get_error_count() const { return errors; }
    // With debug on, the last of them as its first line tells it, after
    // the moment: "[step 5160, mark boss2] [string "level1"]:12: attempt to
    // call a nil value"; "" before any (and without debug).
    const std::string& get_last_error() const { return last_error; }
    double memory_kib() const;
    // Context for the next report of an argument error: the function's name
    // and what it expected (the error text itself stays as Lua raises it).
    void note_argument_error(const std::string& context, const std::string& function) {
        argument_context = context;
        argument_function = function;
    }
    // "chunk:line:" of the script code that called the running C function
    // (with debug on; author_place's form), or "" (without it, or from no
    // script).
    std::string caller_place(lua_State* state) const;

    // The host that owns the state (a thread's host too), or null.
    static CScript* host_of(lua_State* state);

    // Takes a fatal error raised under a script (its line is written
    // already): every script of the host stops from now on, as the class
    // comment says, and the host's outermost call throws it as a
    // game::CFatalError once it has returned. Raises nothing itself.
    void hold_fatal(const std::string& message) noexcept;
    bool fatal_pending() const { return stopping == STOP_FATAL; }
    // Raises the fatal error held as a Lua error on `on`, to carry it out of
    // the script that runs there; every later instruction there raises it
    // again.
    [[noreturn]] void raise_fatal(lua_State* on);

    // The budget applies from the next slice on; tests lower it.
    void set_instruction_budget(std::int64_t instructions) { instruction_budget = instructions; }
    // Processor seconds a slice may run (--time-limit; tests lower it).
    void set_time_limit(double seconds);
    double get_time_limit() const { return time_limit; }
    // The guard that numbers the slices and keeps the clock's stops: the
    // engine's, which outlives the level, or the host's own.
    void set_time_guard(CTimeGuard& guard) { time_guard = &guard; }
    CTimeGuard& get_time_guard() { return *time_guard; }
    // Bytes Lua may hold for the scripts; takes effect at once.
    void set_memory_limit(std::size_t bytes) {
        memory_limit = bytes;
        memory_allowed = depth > 0 ? bytes : bytes + HOST_RESERVE;
    }
    std::size_t get_memory_limit() const { return memory_limit; }

    // The scripts' stream of randomness (math.random), seeded before any
    // script runs.
    void seed_random(std::uint64_t seed) { random.reseed(seed, RANDOM_SCRIPTS); }
    const CRandom& get_random() const { return random; }
    // The same stream, to draw from: BulletML's $rand draws here, so that a
    // run's seed and input repeat its patterns too.
    CRandom& random_stream() { return random; }

    lua_State* get_state() const { return state; }
    // The threads of this host (script_threads.h), which register here.
    void set_threads(CScriptThreads* owner) { threads = owner; }
    CScriptThreads* get_threads() const { return threads; }
    // The thread that runs the start-up scripts, callbacks and conditions.
    lua_State* get_call_state() const { return calls; }

  private:
    // Every call into script code from the host's side goes between these:
    // the outermost one starts a fresh budget of instructions and time.
    void enter(lua_State* on, std::int64_t budget);
    void leave();
    static void count_hook(lua_State* state, struct lua_Debug* record);
    // Whether the running slice is to stop for its time here: at the
    // recorded place while replaying, or when its processor time is up
    // (which is then noted as a stop), recorded place or not.
    bool time_is_up();
    // Raises the error of the stop under way on `on`.
    [[noreturn]] void raise_stop(lua_State* on);
    // A call into script code while a fatal error is held: at the
    // outermost level it throws the error at once; inside another call it
    // runs nothing and fails, the values it was handed (the function and
    // its arguments) popped and nil left for its error.
    int refuse_after_fatal(lua_State* on, int values);
    // Outside every call: throws a fatal error held during the last one.
    void throw_held_fatal();
    // The standard library functions that may take long without running
    // an instruction (pattern matching, sorting, building large strings)
    // check the time guard before they run.
    void guard_library();
    static int guarded_call(lua_State* state);
    static int script_random(lua_State* state);
    static int script_randomseed(lua_State* state);
    static void* allocate(void* host, void* block, std::size_t old_size, std::size_t new_size);
    static int panic(lua_State* state);
    // Counts a warning and keeps its line for the report (warn_at also
    // tells it).
    bool keep_warning(const std::string& where, const std::string& message);
    // The error of a condition that did not compile or raised, told with
    // where it is waited on and what its holding does there.
    void failed_condition(lua_State* on, const std::string& text, lua_State* waiting,
                          const char* consequence);
    // Says how often the last reported error came again, if it did.
    void tell_repeats();
    // The innermost script code's place on `on` from `level` out and, when
    // it is not in the level's chunk, the level's nearest frame ("" when
    // there is none): both "chunk:line".
    void frames_of(lua_State* on, int level, std::string& innermost, std::string& author) const;
    // The message of an error raised in a helper, with the level's frame
    // first.
    static std::string with_author_first(const std::string& message, const std::string& innermost,
                                         const std::string& author);
    static int message_handler(lua_State* state);

    // Sets or clears the anchor of a thread (script.cpp): the writes run in
    // a protected call of store_anchor_protected on the service thread,
    // which is in no call that could catch a memory error.
    bool store_anchor(std::uint64_t number);
    static int store_anchor_protected(lua_State* on);
    // Pushes the registry entry of a reference.
    void push_reference(lua_State* on, int reference) const;

    // What the host keeps in the registry, under integer references: keys
    // that are addresses would make the registry's layout, and so Lua's
    // count of its memory and the collector's timing, differ from run to
    // run with the address space's layout.
    int anchors_reference = 0;
    int anchor_function_reference = 0;
    int handler_reference = 0;
    int conditions_reference = 0;
    int body_caller_reference = 0;

    // Lua's memory, counted by the allocator; refused marks an allocation
    // refused at the limit, after which the host collects garbage once no
    // script runs.
    std::size_t memory_used = 0;
    std::size_t memory_limit = DEFAULT_MEMORY_LIMIT;
    // The limit now: the scripts' while one runs, with the host's reserve
    // while none does.
    std::size_t memory_allowed = DEFAULT_MEMORY_LIMIT + HOST_RESERVE;
    bool memory_refused = false;

    lua_State* state = nullptr;
    // A thread of the host whose stack holds nothing but the host's own
    // bookkeeping: what the host does outside any script (anchoring,
    // globals) never pushes onto a script's stack, which may be full or
    // large.
    lua_State* service = nullptr;
    lua_State* calls = nullptr;
    std::vector<lua_State*> protected_states;
    int depth = 0;
    bool debug = false;
    long long errors = 0;
    long long warning_count = 0;
    std::vector<std::string> warnings;
    std::string detail_key;
    std::string error_detail;
    std::string argument_context;
    std::string argument_function;
    std::string handler_traceback;
    // Where the error the message handler saw happened: its innermost
    // place and the level's frame, when that is another.
    std::string handler_innermost;
    std::string handler_author;
    std::string level_chunk;
    long long moment_step = 0;
    std::string moment_text = "[start-up] ";
    std::string moment_mark;
    std::string last_report;
    std::string last_error;
    int repeats = 0;
    std::int64_t instruction_budget = DEFAULT_INSTRUCTION_BUDGET;
    std::int64_t instructions_left = DEFAULT_INSTRUCTION_BUDGET;
    std::int64_t callback_budget = DEFAULT_INSTRUCTION_BUDGET;
    double time_limit = SLICE_TIME_LIMIT;
    std::uint32_t limit_ticks = 0;
    // The processor clock counts while a step runs, and while a call
    // outside a step does.
    bool in_step = false;
    bool holding_clock = false;
    // The slice under way: its number, its start on the processor clock,
    // the guarded library calls since the last count, the stop the
    // recording holds for it, and the stop under way.
    enum EStop { STOP_NONE, STOP_BUDGET, STOP_TIME, STOP_FATAL };
    std::uint32_t slice = 0;
    std::uint32_t slice_ticks = 0;
    std::uint16_t calls_since_hook = 0;
    bool has_replayed_stop = false;
    SGuardStop replayed_stop{};
    EStop stopping = STOP_NONE;
    // The message of a fatal error held (STOP_FATAL).
    std::string fatal_message;
    CScriptThreads* threads = nullptr;
    CTimeGuard own_time_guard;
    CTimeGuard* time_guard = &own_time_guard;
    CRandom random;
};
