// CScript owns the one Lua 5.1 state of the game (the host state) and all
// that runs in it: the start-up scripts "init" and "hero", the level script,
// the hero callbacks and the script threads. The level script's chunk runs as
// a coroutine on the host state itself (the level body); between its slices
// the host state stays suspended in a wait.
//
// The start-up scripts, the callbacks and the conditions run through
// protected calls on a thread of their own that is never suspended (the call
// thread). Lua 5.1 misreads a protected call on a suspended coroutine while a
// hook is set: after each hook call it takes the coroutine's suspended status
// for a yield of the hook and returns from the running function midway.
//
// Stack discipline: every operation leaves the host state's stack as it found
// it, except load_script and init_level, which leave exactly the loaded chunk
// (or the loader's error value) on top for the next think to start.
//
// No script can take the engine down:
//  - a yield is refused with a Lua error wherever the host did not resume
//    the code (callbacks, conditions, the start-up scripts while they load),
//    since Lua 5.1 would let it through a host-made protected call and
//    corrupt the suspended coroutine;
//  - every value count that a script controls is checked against the stack;
//  - threads are anchored in a registry table no script can reach, so the
//    collector never frees a scheduled thread; AI_table only mirrors them;
//  - a slice of the level body, a thread, a callback or a condition that
//    runs past the instruction budget without returning or waiting is
//    stopped with a Lua error;
//  - the host reads and writes its globals raw, so metatables on the globals
//    cannot raise errors outside a protected call.
//  - the few library functions that reach past a script's own values (the
//    debug library's writers, native libraries, precompiled chunks, file
//    finalizers) are refused (script/library_limits.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/random.h"

struct lua_State;

// What script functions may ask of the game loop above the script host:
// the frame counter, god mode, the weapon lockdown and a restart. The engine
// hands them in once it exists; until then (while "init" and "hero" load)
// such calls are reported and ignored.
struct SGameControls {
    std::function<int()> frame;
    std::function<void(int)> set_god_mode;
    std::function<void(bool)> set_weapon_lockdown;
    std::function<void()> restart;
};

// One script thread's wait.
struct SThreadWait {
    unsigned timer = 0;    // frames left; 0 means none
    std::string kill_cond; // while it holds, the thread is dropped
    std::string cond;      // wait condition; stays until replaced
};

// A live script thread: its coroutine and its wait.
struct SScriptThread {
    lua_State* state = nullptr;
    std::uint64_t number = 0; // of its start, from 1: the order of the pass
    SThreadWait wait;
};

class CScript {
  public:
    // Lua VM instructions one slice may run without returning or waiting;
    // the callbacks of one world step share one such budget.
    static constexpr std::int64_t DEFAULT_INSTRUCTION_BUDGET = 100000000;
    // Seconds the scripts of one world step (or one call outside a step)
    // may run, whatever they run: a loop around slow library calls runs few
    // instructions but would freeze the game. The slice that runs when the
    // limit passes is stopped.
    static constexpr double SLICE_TIME_LIMIT = 3.0;
    // Bytes Lua may hold for the scripts (--lua-memory changes it).
    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = std::size_t(1) << 30;
    // Room above the limit for the host's own bookkeeping outside any
    // script (anchors, globals, messages), so that a script at the limit
    // can never make an unprotected call fail.
    static constexpr std::size_t HOST_RESERVE = std::size_t(16) << 20;

    CScript();
    ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    void do_globals();
    void do_binds();

    // Loads "vexal/" + name + ".luc" and leaves the chunk on the stack.
    int load_script(const std::string& name);
    // Loads and runs the script; errors end it silently.
    int run_script(const std::string& name);
    // Calls the global function name, if it is one, in protected mode, on
    // the budget that the callbacks of this step share.
    int run_function(const std::string& name);
    // Loads "level<number>" for the next think to start as the level body.
    int init_level(int number);
    // A world step starts: the callbacks' shared budget is full again, and
    // the time limit counts from now for everything the step runs.
    void begin_step();
    void end_step() { step_started = 0; }
    // The per-frame pass: script threads, then the level body.
    void think();

    void set_integer(const std::string& name, int value);
    void set_integer(const char* name, int value);
    void set_number(const std::string& name, float value);
    void set_number(const char* name, float value);
    void set_string(const std::string& name, const std::string& value);
    void set_string(const char* name, const std::string& value);
    int get_integer(const std::string& name);
    int get_integer(const char* name);
    float get_number(const std::string& name);
    float get_number(const char* name);
    std::string get_string(const std::string& name);
    std::string get_string(const char* name);

    // Waits and threads.
    void set_timer(lua_State* state, unsigned frames);
    void set_cond(lua_State* state, const std::string& text);
    // Evaluates the condition on the call thread; one that does not compile
    // or raises an error holds. Compiled conditions are kept while in use.
    bool check_cond(const std::string& text);
    // The work of thread_start on the calling state; returns the number of
    // results pushed (the new thread, or nothing). Raises a Lua error when
    // the thread's stack cannot take the arguments.
    int start_thread(lua_State* caller);

    // Protected call on any state that also records that the state is inside
    // a host-made protected call, so a yield from there can be refused.
    int protected_call(lua_State* state, int arguments, int results);
    // The same on a budget of its own.
    int protected_call(lua_State* state, int arguments, int results, std::int64_t budget);
    // Whether code running on state may yield: not while it runs inside a
    // protected call the host made on it and no later resume took over.
    bool may_yield(lua_State* state) const;

    // With debug on, every script error, refused wait, failed load and log
    // text goes to standard error; without it the host stays silent.
    void set_debug(bool on) { debug = on; }
    bool is_debug() const { return debug; }
    // Errors that ended the start-up scripts, the level body, a thread or a
    // callback (conditions that fail count as true and are not counted).
    long long get_error_count() const { return errors; }
    // Whether the level body has started and ended (returned or failed).
    bool level_done() const;
    double memory_kib() const;
    // Context for the next report of an argument error: the function's name
    // and what it expected (the error text itself stays as Lua raises it).
    void note_argument_error(const std::string& context, const std::string& function) {
        argument_context = context;
        argument_function = function;
    }
    void set_controls(const SGameControls& given) { controls = given; }
    // Null until the engine has handed its controls in.
    const SGameControls* get_controls() const { return controls.frame ? &controls : nullptr; }

    // The host that owns the state (a thread's host too), or null.
    static CScript* host_of(lua_State* state);

    // The budget applies from the next slice on; tests lower it.
    void set_instruction_budget(std::int64_t instructions) { instruction_budget = instructions; }
    std::int64_t get_instruction_budget() const { return instruction_budget; }
    // Seconds a slice may run; tests lower it.
    void set_time_limit(double seconds) { time_limit = seconds; }
    // Bytes Lua may hold for the scripts; takes effect at once.
    void set_memory_limit(std::size_t bytes) {
        memory_limit = bytes;
        memory_allowed = depth > 0 ? bytes : bytes + HOST_RESERVE;
    }
    std::size_t get_memory_limit() const { return memory_limit; }

    // The scripts' stream of randomness (math.random), seeded before any
    // script runs.
    void seed_random(std::uint64_t seed) { random.reseed(seed, RANDOM_SCRIPTS); }
    CRandom& get_random() { return random; }

    lua_State* get_state() const { return state; }
    // The thread that runs the start-up scripts, callbacks and conditions.
    lua_State* get_call_state() const { return calls; }
    // The live script threads in the order they were started (the order
    // of the thread pass).
    const std::map<std::uint64_t, SScriptThread>& get_threads() const { return threads; }
    unsigned get_timer() const { return timer; }
    bool get_timer_on() const { return timer_on; }
    const std::string& get_cond() const { return cond; }
    bool get_level_start() const { return level_start; }

    // "chunk:line:" of the script code that called the running C function
    // (with debug on), or "" (without it, or from no script).
    std::string caller_place(lua_State* state) const;

  private:
    // The wait of a script thread, made (and anchored) on its first wait
    // when the thread was not started by thread_start.
    SThreadWait& thread_entry(lua_State* on);
    // Files an anchored thread under the next start number.
    SScriptThread& file_thread(lua_State* thread);
    void end_thread(std::map<std::uint64_t, SScriptThread>::iterator entry);
    void anchor(lua_State* thread);
    void unanchor(lua_State* thread);
    // lua_resume with the instruction budget.
    int resume(lua_State* on, int arguments);
    // Every call into script code from the host's side goes between these:
    // the outermost one starts a fresh budget of instructions and time.
    void enter(lua_State* on, std::int64_t budget);
    void leave();
    static void count_hook(lua_State* state, struct lua_Debug* record);
    static int guarded_yield(lua_State* state);
    static int script_random(lua_State* state);
    static int script_randomseed(lua_State* state);
    static void* allocate(void* host, void* block, std::size_t old_size, std::size_t new_size);
    // After a large allocation: a slice past the time limit is made to
    // stop at its next instruction.
    void check_time();
    static int panic(lua_State* state);
    // Reads a script file as a chunk onto the state; a missing file is an
    // empty chunk (reported with debug on), a file past the size limit
    // fails to load (reported always).
    int load_chunk(lua_State* on, const std::string& name);
    // Counts (when counted) and, with debug on, reports the error value on
    // top of `on`, which stays there; `what` says what failed. The traceback
    // is taken from `on` itself when it is a coroutine that died, else from
    // what the message handler of the protected call saw.
    void script_error(lua_State* on, const char* what, bool counted, bool dead_coroutine);
    // Reports a message about a script, counted as one of its errors.
    void report(const std::string& message, bool counted);
    // Says how often the last reported error came again, if it did.
    void tell_repeats();
    static int message_handler(lua_State* state);

    // Registry keys: addresses, which no script can forge.
    static const char HOST_KEY;
    static const char ANCHORS_KEY;
    static const char SERVICE_KEY;
    static const char CALLS_KEY;
    static const char TRAMPOLINE_KEY;
    static const char HANDLER_KEY;
    static const char CONDITIONS_KEY;

    // Lua's memory, counted by the allocator; refused marks an allocation
    // refused at the limit, after which the host collects garbage once no
    // script runs.
    std::size_t memory_used = 0;
    std::size_t memory_limit = DEFAULT_MEMORY_LIMIT;
    // The limit now: the scripts' while one runs, with the host's reserve
    // while none does.
    std::size_t memory_allowed = DEFAULT_MEMORY_LIMIT + HOST_RESERVE;
    bool memory_refused = false;

    lua_State* state;
    // A thread of the host whose stack holds nothing but the host's own
    // bookkeeping: what the host does outside any script (anchoring,
    // globals) never pushes onto a script's stack, which may be full or
    // large.
    lua_State* service = nullptr;
    lua_State* calls = nullptr;
    unsigned timer = 0;
    bool timer_on = false;
    std::string cond;
    bool level_start = false;
    // Live threads by start number: the pass visits them in the order they
    // were started, whatever their addresses, so runs repeat exactly.
    std::map<std::uint64_t, SScriptThread> threads;
    std::unordered_map<lua_State*, SScriptThread*> thread_of;
    std::uint64_t next_thread = 1;
    std::vector<lua_State*> protected_states;
    int depth = 0;
    SGameControls controls;
    bool debug = false;
    long long errors = 0;
    bool level_started = false;
    bool level_load_failed = false;
    std::string argument_context;
    std::string argument_function;
    std::string handler_traceback;
    std::string last_report;
    int repeats = 0;
    std::int64_t instruction_budget = DEFAULT_INSTRUCTION_BUDGET;
    std::int64_t instructions_left = DEFAULT_INSTRUCTION_BUDGET;
    std::int64_t callback_budget = DEFAULT_INSTRUCTION_BUDGET;
    double time_limit = SLICE_TIME_LIMIT;
    double step_started = 0; // 0 outside a world step
    double slice_started = 0;
    double last_hook = 0;
    // The state the outermost enter ran, for the allocator's time check.
    lua_State* running = nullptr;
    CRandom random;
};

namespace script {

// Hands the whole script file at data (a path) to the loader in one piece,
// at most 1,048,576 bytes.
const char* reader(lua_State* state, void* data, size_t* size);

// Checks the arguments of a script function against format ("i" integer,
// "f" float, "s" string) and stores them through the pointers that follow.
// A wrong count raises "Wrong arguments number!", a wrong kind the library's
// bad-argument error; neither returns. Returns the argument count. Numbers
// beyond what an int or a float holds are clamped (NaN becomes 0 for an
// int), so no script value can overflow what is done with them. The format
// is a plain C string: Lua raises errors with longjmp, which must not cross
// an object with a destructor.
int parameters_parse(lua_State* state, const char* format, ...);

// The int and float a script number converts to, clamped as above.
int clamp_to_int(double value);
float clamp_to_float(double value);

} // namespace script

namespace game {
// The script host. A world object: defined, built and destroyed in engine/world.cpp (in
// the fixed order given there), null before it is built.
extern CScript* script;
} // namespace game
