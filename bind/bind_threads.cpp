// wait_time, wait_cond, wait_time_cond, log and thread_start.
#include "base/log.h"
#include "bind/bind.h"
#include "bind/parameters.h"
#include "script/script.h"
#include "script/script_threads.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bind {

namespace {

// A wait suspends the calling coroutine. Code that the host runs through a
// protected call (the start-up scripts while they load, the hero and bullet
// callbacks, conditions) is no coroutine slice: Lua 5.1 would let the yield
// through and corrupt the call, so the wait is refused with a script error
// that ends that call and leaves the level body's own wait untouched.
int refuse_outside_coroutine(lua_State* state, const char* function) {
    return luaL_error(state, "%s: cannot wait here, only the level body and script threads can",
                      function);
}

CScript& host(lua_State* state) {
    return *CScript::host_of(state);
}

bool may_wait(lua_State* state) {
    return host(state).may_yield(state);
}

// The caller's wait changes only once the library has taken the yield: Lua
// refuses a yield across a C call it knows of (pcall in a script, say) by
// raising an error from lua_yield, and that refused wait must leave the
// caller's frames and condition as they were. Nothing runs between an
// accepted lua_yield and the return to the library.

int wait_time(lua_State* state) {
    int frames = 0;
    script::parameters_parse(state, "i", &frames);
    if (!may_wait(state))
        return refuse_outside_coroutine(state, "wait_time");
    int suspended = lua_yield(state, 0);
    bindings(state).threads->set_timer(state, static_cast<unsigned>(frames));
    return suspended;
}

int wait_cond(lua_State* state) {
    const char* condition = nullptr;
    script::parameters_parse(state, "s", &condition);
    if (!may_wait(state))
        return refuse_outside_coroutine(state, "wait_cond");
    int suspended = lua_yield(state, 0);
    bindings(state).threads->set_cond(state, condition);
    return suspended;
}

int wait_time_cond(lua_State* state) {
    int frames = 0;
    const char* condition = nullptr;
    script::parameters_parse(state, "is", &frames, &condition);
    if (!may_wait(state))
        return refuse_outside_coroutine(state, "wait_time_cond");
    int suspended = lua_yield(state, 0);
    bindings(state).threads->set_cond(state, condition);
    bindings(state).threads->set_timer(state, static_cast<unsigned>(frames));
    return suspended;
}

int log(lua_State* state) {
    const char* text = nullptr;
    script::parameters_parse(state, "s", &text);
    if (debugging(state))
        game::log_line(text);
    return 0;
}

int thread_start(lua_State* state) {
    return bindings(state).threads->start_thread(state);
}

} // namespace

void register_threads(lua_State* state, SBindings* bindings) {
    static const luaL_Reg functions[] = {
        {"wait_time", wait_time},           {"wait_cond", wait_cond},
        {"wait_time_cond", wait_time_cond}, {"log", log},
        {"thread_start", thread_start},     {nullptr, nullptr},
    };
    register_functions(state, bindings, functions);
}

} // namespace bind
