// CScript owns the one Lua 5.1 state of the game (the host state) and all
// that runs in it: the start-up scripts "init" and "hero", the level script,
// the hero callbacks and the script threads. The level script's chunk runs as
// a coroutine on the host state itself (the level body); between its slices
// the host state stays suspended in a wait while callbacks and conditions run
// on it through protected calls.
//
// Stack discipline: every operation leaves the host state's stack as it found
// it, except load_script and init_level, which leave exactly the loaded chunk
// (or the loader's error value) on top for the next think to start.
#pragma once

#include <map>
#include <string>
#include <vector>

struct lua_State;

// One script thread's wait.
struct AI_state {
    unsigned timer = 0;    // frames left; 0 means none
    std::string kill_cond; // while it holds, the thread is dropped
    std::string cond;      // wait condition; stays until replaced
};

class CScript {
  public:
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
    // Calls the global function name, if it is one, in protected mode.
    int run_function(const std::string& name);
    // Loads "level<number>" for the next think to start as the level body.
    int init_level(int number);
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
    bool check_cond(lua_State* state, const std::string& text);
    // The work of thread_start on the calling state; returns the number of
    // results pushed (the new thread, or nothing).
    int create_AI_state(lua_State* caller);
    void destroy_AI_state(std::map<lua_State*, AI_state>::iterator entry);

    // Protected call on any state that also records that the state is inside
    // a host-made protected call, so a wait from there can be refused:
    // Lua 5.1 would let such a yield through and corrupt the call.
    int protected_call(lua_State* state, int arguments, int results);
    // True while state runs code that the host started with protected_call
    // and that no later resume of state has taken over.
    bool in_protected_call(lua_State* state) const;

    lua_State* get_state() const { return state; }
    const std::map<lua_State*, AI_state>& get_threads() const { return threads; }
    unsigned get_timer() const { return timer; }
    bool get_timer_on() const { return timer_on; }
    const std::string& get_cond() const { return cond; }
    bool get_level_start() const { return level_start; }

  private:
    // The entry of a script thread, made (and anchored) on its first wait
    // when the thread was not started by thread_start.
    AI_state& thread_entry(lua_State* on);

    lua_State* state;
    unsigned timer = 0;
    bool timer_on = false;
    std::string cond;
    bool level_start = false;
    std::map<lua_State*, AI_state> threads;
    std::vector<lua_State*> protected_states;
};

namespace script {

// Hands the whole script file at data (a path) to the loader in one piece,
// at most 1,048,576 bytes.
const char* reader(lua_State* state, void* data, size_t* size);

// Checks the arguments of a script function against format ("i" integer,
// "f" float, "s" string) and stores them through the pointers that follow.
// A wrong count raises "Wrong arguments number!", a wrong kind the library's
// bad-argument error; neither returns. Returns the argument count. The
// format is a plain C string: Lua raises errors with longjmp, which must not
// cross an object with a destructor.
int parameters_parse(lua_State* state, const char* format, ...);

} // namespace script
