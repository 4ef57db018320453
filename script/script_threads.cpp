// CScriptThreads: the level body, the threads and their waits
// (script_threads.h).
#include "script/script_threads.h"

#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <string>

CScriptThreads::CScriptThreads(CScript& host) : host(host) {
    host.set_threads(this);
    host.set_yield(guarded_yield);
}

CScriptThreads::~CScriptThreads() {
    host.set_threads(nullptr);
}

CScriptThreads* CScriptThreads::of(lua_State* on) {
    CScript* host = CScript::host_of(on);
    return host ? host->get_threads() : nullptr;
}

// The standard library's yield, refused where the host did not resume the
// code, as the waits are.
int CScriptThreads::guarded_yield(lua_State* on) {
    CScript* host = CScript::host_of(on);
    if (host && !host->may_yield(on))
        return luaL_error(on, "coroutine.yield: cannot yield here, only the level body, "
                              "script threads and their coroutines can");
    // The level body resumes only when a wait ends; a yield without one in
    // force stops it for good, which an author wants to hear about.
    CScriptThreads* threads = of(on);
    if (host && threads && host->is_debug() && on == host->get_state() && threads->cond.empty())
        host->report(host->caller_place(on) +
                         " coroutine.yield in the level body waits for nothing: the level body "
                         "will not resume",
                     false);
    return lua_yield(on, lua_gettop(on));
}

SScriptThread& CScriptThreads::file_thread(lua_State* thread, std::uint64_t number) {
    SScriptThread& entry = threads[number];
    entry.state = thread;
    entry.number = number;
    thread_of[thread] = &entry;
    return entry;
}

SThreadWait& CScriptThreads::thread_wait(lua_State* on) {
    auto found = thread_of.find(on);
    if (found != thread_of.end())
        return found->second->wait;
    // A coroutine that thread_start did not create (for example from the
    // standard coroutine library) joins the script threads here. It runs a
    // C function of ours, so it has room for one more value.
    // Called from a script function's body, where a C++ exception becomes
    // the script's error.
    if (threads.size() >= LIMIT)
        throw std::length_error("a coroutine cannot join the script threads: " +
                                std::to_string(LIMIT) + " live already, the most there may be");
    const std::uint64_t number = next_thread++;
    lua_pushthread(on);
    const bool anchored = host.anchor(on, number);
    lua_pop(on, 1);
    if (!anchored)
        throw std::bad_alloc();
    return file_thread(on, number).wait;
}

void CScriptThreads::set_timer(lua_State* on, unsigned frames) {
    if (on == host.get_state()) {
        timer = frames;
        timer_on = true;
        return;
    }
    thread_wait(on).timer = frames;
}

void CScriptThreads::set_cond(lua_State* on, const std::string& text) {
    if (on == host.get_state()) {
        cond = text;
        return;
    }
    thread_wait(on).cond = text;
}

void CScriptThreads::end_thread(std::map<std::uint64_t, SScriptThread>::iterator entry) {
    const std::uint64_t number = entry->first;
    thread_of.erase(entry->second.state);
    threads.erase(entry);
    host.release(number);
}

int CScriptThreads::start_thread(lua_State* caller) {
    int count = lua_gettop(caller);
    // A number is no kill condition, though Lua would take it for the text
    // of one that always holds: it is a value for the body whose condition
    // was left out (thread_start(enemy, proto, x)).
    if (count < 2 || lua_type(caller, 1) != LUA_TFUNCTION || lua_type(caller, 2) != LUA_TSTRING) {
        // Starting nothing is what the call does; that it did is said.
        std::string given;
        for (int k = 1; k <= count && k <= 3; ++k)
            given += std::string(k > 1 ? ", " : "") + luaL_typename(caller, k);
        if (count > 3)
            given += ", ...";
        host.warn(caller, "thread_start started no thread: it takes the thread's function and a "
                          "kill condition (\"\" for none), not (" +
                              given + ")");
        return 0;
    }
    // The new thread takes the body and the extra arguments, and the first
    // slice needs room of its own. No object with a destructor exists yet,
    // so the errors may jump out of here.
    if (threads.size() >= LIMIT)
        return luaL_error(caller, "thread_start: %d threads live already, the most there may be",
                          static_cast<int>(LIMIT));
    if (lua_objlen(caller, 2) > CONDITION_LIMIT)
        return luaL_error(caller, "thread_start: a condition is at most %d bytes, not %d",
                          static_cast<int>(CONDITION_LIMIT),
                          static_cast<int>(std::min<std::size_t>(lua_objlen(caller, 2), INT_MAX)));
    if (!lua_checkstack(caller, 2))
        return luaL_error(caller, "thread_start: stack overflow");
    lua_State* thread = lua_newthread(caller); // at count + 1
    if (!lua_checkstack(thread, count + LUA_MINSTACK))
        return luaL_error(caller, "thread_start: too many arguments (%d)", count);
    const bool native = lua_iscfunction(caller, 1) != 0;
    if (native)
        host.push_body_caller(thread);
    lua_pushvalue(caller, 1);
    lua_xmove(caller, thread, 1);

    size_t length = 0;
    const char* kill_text = lua_tolstring(caller, 2, &length);
    // One at a time, so the caller needs no room for a copy of them all.
    int extra = count - 2;
    for (int k = 3; k <= count; ++k) {
        lua_pushvalue(caller, k);
        lua_xmove(caller, thread, 1);
    }
    // Anchoring may fail for want of memory, which is the script's error:
    // raised before any object with a destructor exists.
    const std::uint64_t number = next_thread++;
    if (!host.anchor(caller, number))
        return luaL_error(caller, "thread_start: not enough memory");
    if (length > 0 &&
        host.check_cond(std::string(kill_text, length), caller, "thread_start starts no thread")) {
        host.release(number);
        lua_pop(caller, 1); // the thread is left to the collector
        return 0;
    }
    file_thread(thread, number).wait.kill_cond.assign(kill_text, length);

    // The first slice runs now, inside thread_start.
    int status = host.resume(thread, native ? extra + 1 : extra);
    if (status == LUA_YIELD) {
        lua_settop(thread, 0);
    } else {
        if (status != 0)
            host.script_error(thread, "thread", true, true);
        auto found = thread_of.find(thread);
        if (found != thread_of.end())
            end_thread(threads.find(found->second->number));
    }
    return 1; // the thread, still on top of the caller's stack
}

int CScriptThreads::init_level(int number) {
    return init_script("level" + std::to_string(number));
}

int CScriptThreads::init_script(const std::string& name) {
    lua_State* state = host.get_state();
    // A level loaded but not started yet is replaced, so the stack holds
    // one chunk at most.
    if (level_pending && lua_status(state) == 0 && lua_gettop(state) > 0)
        lua_pop(state, 1);
    int status = 0;
    // The level body may have filled the host state's stack; a load then
    // leaves an error value like any other failed load, if it has room.
    if (!lua_checkstack(state, 2)) {
        status = LUA_ERRMEM;
        if (lua_checkstack(state, 1))
            lua_pushliteral(state, "stack overflow");
    } else {
        status = host.load_chunk(state, name);
    }
    host.set_level_chunk(name);
    level_pending = true;
    level_started = false;
    level_load_failed = status != 0;
    return status;
}

bool CScriptThreads::level_done() const {
    return level_started && lua_status(host.get_state()) != LUA_YIELD;
}

void CScriptThreads::resume_body() {
    lua_State* state = host.get_state();
    int status = host.resume(state, 0);
    if (status > LUA_YIELD && !level_load_failed) {
        host.script_error(state, "level body", true, true);
        // Only the error value goes: the dead body's stack stays as it is,
        // since closures that threads still run may refer to its locals,
        // and the collector clears what lies above the top.
        lua_pop(state, 1);
    } else {
        // Waiting, returned, or a level that did not load (which fails at
        // its start, its load error told already, and has no locals).
        lua_settop(state, 0);
    }
}

void CScriptThreads::think() {
    // A. The thread pass, in the order the threads were started. A thread
    // started during the pass ran its first slice inside thread_start and
    // waits from the next pass on, like one the level body starts.
    const std::uint64_t started_before = next_thread;
    for (auto it = threads.begin(); it != threads.end() && it->first < started_before;) {
        lua_State* thread = it->second.state;
        SThreadWait& wait = it->second.wait;
        if (wait.timer > 0)
            --wait.timer;
        bool remove = !wait.kill_cond.empty() &&
                      host.check_cond(wait.kill_cond, thread, "the thread is killed");
        if (!remove) {
            bool ready = wait.timer == 0 || (!wait.cond.empty() &&
                                             host.check_cond(wait.cond, thread, "the wait ends"));
            if (!ready) {
                ++it;
                continue;
            }
            // A script may have finished the coroutine behind our back with
            // coroutine.resume; only a suspended one can be resumed.
            int status = lua_status(thread) == LUA_YIELD ? host.resume(thread, 0) : 0;
            if (status == LUA_YIELD) {
                lua_settop(thread, 0);
                ++it;
                continue;
            }
            if (status != 0)
                host.script_error(thread, "thread", true, true);
        }
        auto next = std::next(it);
        end_thread(it);
        it = next;
    }

    // B. Start of the level body: the chunk init_level left on the stack.
    if (level_pending) {
        level_pending = false;
        level_started = true;
        resume_body();
    }

    // C. The level body's wait, only while it is suspended in one.
    if (lua_status(host.get_state()) == LUA_YIELD) {
        bool ready = false;
        if (timer_on) {
            --timer;
            ready = timer == 0;
        }
        if (!ready && !cond.empty())
            ready = host.check_cond(cond, host.get_state(), "the level body's wait ends");
        if (ready) {
            timer_on = false;
            resume_body();
        }
    }
}
