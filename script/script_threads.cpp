// The script threads and the level body: waits, conditions and the
// per-frame pass that resumes every coroutine whose wait is over.
//
// Every live script thread is in `threads`, filed under the number of its
// start (the pass visits them in that order, so a run repeats exactly
// whatever the memory layout), and anchored in a registry table under
// "0x" + the address of its state, so the collector leaves it alone
// whatever scripts do; the two always change together. The global AI_table
// mirrors the anchors under the same keys, written raw and only while it is
// a table, for scripts that read it: replacing or clearing it frees nothing.
// The level body is in neither.
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cinttypes>
#include <cstdio>

namespace {

// Formats the anchor key of a thread into text (no object with a
// destructor: Lua errors may jump over the callers).
size_t anchor_key(lua_State* thread, char (&text)[32]) {
    int length =
        std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(thread));
    return static_cast<size_t>(length);
}

// Sets key to the value on top of `on` (popping it) in the anchor table and,
// while it is a table, in AI_table. A nil value removes the key; the key is
// only removed from AI_table where it is, since a script's own table would
// have to grow for a new key.
void store_anchor(lua_State* on, const void* anchors_key, const char* key, size_t length) {
    const bool removing = lua_isnil(on, -1);
    lua_pushlightuserdata(on, const_cast<void*>(anchors_key));
    lua_rawget(on, LUA_REGISTRYINDEX);
    lua_pushlstring(on, key, length);
    lua_pushvalue(on, -3);
    lua_rawset(on, -3);
    lua_pop(on, 1);
    lua_pushliteral(on, "AI_table");
    lua_rawget(on, LUA_GLOBALSINDEX);
    if (lua_istable(on, -1)) {
        lua_pushlstring(on, key, length);
        bool store = true;
        if (removing) {
            lua_pushvalue(on, -1);
            lua_rawget(on, -3);
            store = !lua_isnil(on, -1);
            lua_pop(on, 1);
        }
        if (store) {
            lua_pushvalue(on, -3);
            lua_rawset(on, -3);
        } else {
            lua_pop(on, 1);
        }
    }
    lua_pop(on, 2);
}

} // namespace

void CScript::anchor(lua_State* thread) {
    char key[32];
    size_t length = anchor_key(thread, key);
    store_anchor(service, &ANCHORS_KEY, key, length);
}

void CScript::unanchor(lua_State* thread) {
    char key[32];
    size_t length = anchor_key(thread, key);
    lua_pushnil(service);
    store_anchor(service, &ANCHORS_KEY, key, length);
}

SScriptThread& CScript::file_thread(lua_State* thread) {
    const std::uint64_t number = next_thread++;
    SScriptThread& entry = threads[number];
    entry.state = thread;
    entry.number = number;
    thread_of[thread] = &entry;
    return entry;
}

SThreadWait& CScript::thread_entry(lua_State* on) {
    auto found = thread_of.find(on);
    if (found != thread_of.end())
        return found->second->wait;
    // A coroutine that thread_start did not create (for example from the
    // standard coroutine library) joins the script threads here. It runs a
    // C function of ours, so it has room for one more value.
    lua_pushthread(on);
    lua_xmove(on, service, 1);
    anchor(on);
    return file_thread(on).wait;
}

void CScript::set_timer(lua_State* on, unsigned frames) {
    if (on == state) {
        timer = frames;
        timer_on = true;
        return;
    }
    thread_entry(on).timer = frames;
}

void CScript::set_cond(lua_State* on, const std::string& text) {
    if (on == state) {
        cond = text;
        return;
    }
    thread_entry(on).cond = text;
}

bool CScript::check_cond(const std::string& text) {
    lua_State* on = calls;
    // A condition that cannot even be evaluated holds, like one that fails.
    if (!lua_checkstack(on, 4))
        return true;
    // Compiled once and kept while it is in use: the cache holds its chunks
    // weakly, so conditions made up on the fly do not pile up.
    lua_pushlightuserdata(on, const_cast<char*>(&CONDITIONS_KEY));
    lua_rawget(on, LUA_REGISTRYINDEX);
    lua_pushlstring(on, text.data(), text.size());
    lua_rawget(on, -2);
    if (!lua_isfunction(on, -1)) {
        lua_pop(on, 1);
        std::string chunk = "return (" + text + ")";
        enter(on, instruction_budget);
        int loaded = luaL_loadstring(on, chunk.c_str());
        leave();
        if (loaded != 0) {
            script_error(on, ("condition \"" + text + "\"").c_str(), false, false);
            lua_pop(on, 2);
            return true; // a condition that does not compile holds
        }
        lua_pushlstring(on, text.data(), text.size());
        lua_pushvalue(on, -2);
        lua_rawset(on, -4);
    }
    lua_remove(on, -2);
    if (protected_call(on, 0, 1) != 0) {
        script_error(on, ("condition \"" + text + "\"").c_str(), false, false);
        lua_pop(on, 1);
        return true; // nor does one that raises an error
    }
    bool value = lua_toboolean(on, -1) != 0;
    lua_pop(on, 1);
    return value;
}

void CScript::end_thread(std::map<std::uint64_t, SScriptThread>::iterator entry) {
    lua_State* thread = entry->second.state;
    thread_of.erase(thread);
    threads.erase(entry);
    unanchor(thread);
}

int CScript::start_thread(lua_State* caller) {
    int count = lua_gettop(caller);
    if (count < 2 || lua_type(caller, 1) != LUA_TFUNCTION ||
        (lua_type(caller, 2) != LUA_TSTRING && lua_type(caller, 2) != LUA_TNUMBER))
        return 0;
    // The new thread takes the body and the extra arguments, and the first
    // slice needs room of its own. No object with a destructor exists yet,
    // so the errors may jump out of here.
    if (!lua_checkstack(caller, 2))
        return luaL_error(caller, "thread_start: stack overflow");
    lua_State* thread = lua_newthread(caller); // at count + 1
    if (!lua_checkstack(thread, count + LUA_MINSTACK))
        return luaL_error(caller, "thread_start: too many arguments (%d)", count);
    const bool native = lua_iscfunction(caller, 1) != 0;
    if (native) {
        lua_pushlightuserdata(caller, const_cast<char*>(&TRAMPOLINE_KEY));
        lua_rawget(caller, LUA_REGISTRYINDEX);
        lua_xmove(caller, thread, 1);
    }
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
    // Anchoring may fail for want of memory, which is a Lua error: it is
    // done before any object with a destructor exists.
    lua_pushvalue(caller, -1);
    lua_xmove(caller, service, 1);
    anchor(thread);
    if (length > 0 && check_cond(std::string(kill_text, length))) {
        unanchor(thread);
        lua_pop(caller, 1); // the thread is left to the collector
        return 0;
    }
    file_thread(thread).wait.kill_cond.assign(kill_text, length);

    // The first slice runs now, inside thread_start.
    int status = resume(thread, native ? extra + 1 : extra);
    if (status == LUA_YIELD) {
        lua_settop(thread, 0);
    } else {
        if (status != 0)
            script_error(thread, "thread", true, true);
        auto found = thread_of.find(thread);
        if (found != thread_of.end())
            end_thread(threads.find(found->second->number));
    }
    return 1; // the thread, still on top of the caller's stack
}

void CScript::think() {
    // A. The thread pass, in the order the threads were started. A thread
    // started during the pass ran its first slice inside thread_start and
    // waits from the next pass on, like one the level body starts.
    const std::uint64_t started_before = next_thread;
    for (auto it = threads.begin(); it != threads.end() && it->first < started_before;) {
        lua_State* thread = it->second.state;
        SThreadWait& wait = it->second.wait;
        if (wait.timer > 0)
            --wait.timer;
        bool remove = !wait.kill_cond.empty() && check_cond(wait.kill_cond);
        if (!remove) {
            bool ready = wait.timer == 0 || (!wait.cond.empty() && check_cond(wait.cond));
            if (!ready) {
                ++it;
                continue;
            }
            // A script may have finished the coroutine behind our back with
            // coroutine.resume; only a suspended one can be resumed.
            int status = lua_status(thread) == LUA_YIELD ? resume(thread, 0) : 0;
            if (status == LUA_YIELD) {
                lua_settop(thread, 0);
                ++it;
                continue;
            }
            if (status != 0)
                script_error(thread, "thread", true, true);
            remove = true;
        }
        auto next = std::next(it);
        end_thread(it);
        it = next;
    }

    // B. Start of the level body: the chunk init_level left on the stack.
    if (level_start) {
        level_start = false;
        level_started = true;
        int status = resume(state, 0);
        if (status > LUA_YIELD && !level_load_failed) {
            script_error(state, "level body", true, true);
            // Only the error value goes: the dead body's stack stays as it
            // is, since closures that threads still run may refer to its
            // locals, and the collector clears what lies above the top.
            lua_pop(state, 1);
        } else {
            // Returned, waiting, or a level that did not load (which fails
            // at its start, its load error told already, and has no locals).
            lua_settop(state, 0);
        }
    }

    // C. The level body's wait, only while it is suspended in one.
    if (lua_status(state) == LUA_YIELD) {
        bool ready = false;
        if (timer_on) {
            --timer;
            ready = timer == 0;
        }
        if (!ready && !cond.empty())
            ready = check_cond(cond);
        if (ready) {
            timer_on = false;
            int status = resume(state, 0);
            if (status > LUA_YIELD) {
                script_error(state, "level body", true, true);
                lua_pop(state, 1); // as above: the stack stays
            } else {
                lua_settop(state, 0);
            }
        }
    }
}
