// CScriptThreads: the level body and the script threads of one host, their
// waits, and the per-frame pass that resumes every coroutine whose wait is
// over.
//
// The level script's chunk runs as a coroutine on the host state itself
// (the level body); between its slices the host state stays suspended in a
// wait. Every live script thread is filed under the number of its start:
// the pass visits them in that order, so a run repeats exactly whatever the
// memory layout, and a thread started during the pass waits for the next
// one. The host anchors each thread against the collector while it is
// filed here.
//
// The level body and the threads yield through the waits and through
// coroutine.yield, which this replaces: a yield is refused wherever the host
// did not resume the code (callbacks, conditions, the start-up scripts),
// since Lua 5.1 would let it through a host-made protected call and corrupt
// the suspended coroutine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

struct lua_State;
class CScript;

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

class CScriptThreads {
  public:
    // Script threads that may live at once, and the longest condition (a
    // wait's or a kill condition) a thread keeps: the engine keeps a copy
    // of each outside Lua's memory.
    static constexpr std::size_t LIMIT = 10000;
    static constexpr std::size_t CONDITION_LIMIT = 4096;

    // The threads of the host's state; installs the guarded
    // coroutine.yield there.
    explicit CScriptThreads(CScript& host);
    ~CScriptThreads();
    CScriptThreads(const CScriptThreads&) = delete;
    CScriptThreads& operator=(const CScriptThreads&) = delete;

    // The waits of the coroutine running on state: the level body's own, or
    // a thread's (a coroutine that thread_start did not create joins the
    // threads at its first wait; while LIMIT threads live it cannot, and
    // std::length_error says so). Conditions are at most CONDITION_LIMIT
    // bytes (the callers refuse longer ones).
    void set_timer(lua_State* state, unsigned frames);
    void set_cond(lua_State* state, const std::string& text);
    // The work of thread_start on the calling state; returns the number of
    // results pushed (the new thread, or nothing). Raises a Lua error when
    // the thread's stack cannot take the arguments, memory runs out, LIMIT
    // threads live or the kill condition is past CONDITION_LIMIT.
    int start_thread(lua_State* caller);

    // Loads "level<number>" onto the host state for the next think to
    // start as the level body; a level loaded but not started is replaced.
    int init_level(int number);
    // The same for the script of any name (the title screen's "title").
    int init_script(const std::string& name);
    // The pass: the threads whose waits are over, then the start or the
    // wait of the level body.
    void think();

    // The threads of the host that owns state, or null.
    static CScriptThreads* of(lua_State* state);

    // Whether the level body has started and ended (returned or failed).
    bool level_done() const;
    // Whether a level was loaded and waits for its first slice.
    bool is_level_pending() const { return level_pending; }
    // The live threads in the order they were started.
    const std::map<std::uint64_t, SScriptThread>& get_threads() const { return threads; }
    // The level body's wait.
    unsigned get_timer() const { return timer; }
    bool get_timer_on() const { return timer_on; }
    const std::string& get_cond() const { return cond; }

  private:
    // The wait of a thread, filed on its first wait when the thread was not
    // started by thread_start.
    SThreadWait& thread_wait(lua_State* on);
    // Files an anchored thread under its start number.
    SScriptThread& file_thread(lua_State* thread, std::uint64_t number);
    void end_thread(std::map<std::uint64_t, SScriptThread>::iterator entry);
    // Resumes the level body and handles how it came back.
    void resume_body();
    static int guarded_yield(lua_State* state);

    CScript& host;
    std::map<std::uint64_t, SScriptThread> threads;
    std::unordered_map<lua_State*, SScriptThread*> thread_of;
    std::uint64_t next_thread = 1;
    unsigned timer = 0;
    bool timer_on = false;
    std::string cond;
    bool level_pending = false;
    bool level_started = false;
    bool level_load_failed = false;
};
