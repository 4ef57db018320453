// The script threads and the level body: waits, conditions and the
// per-frame pass that resumes every coroutine whose wait is over.
//
// Every live script thread is in `threads` and anchored in the global table
// AI_table under "0x" + the address of its state, so the collector leaves it
// alone; the two always change together. The level body is in neither.
#include "script/script.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cinttypes>
#include <cstdio>

namespace {

std::string anchor_key(lua_State* thread) {
    char key[32];
    std::snprintf(key, sizeof key, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(thread));
    return key;
}

// Stores the thread on top of `from`'s stack in AI_table (working on the host
// state) and pops it from `from`.
void anchor(lua_State* host, lua_State* from, lua_State* thread) {
    std::string key = anchor_key(thread);
    lua_checkstack(host, 4);
    lua_getglobal(host, "AI_table");
    lua_pushlstring(host, key.data(), key.size());
    if (from == host) {
        lua_pushvalue(host, -3);
    } else {
        lua_xmove(from, host, 1);
        lua_pushnil(from); // keeps from's stack height for the final pop
    }
    lua_settable(host, -3);
    lua_pop(host, 1); // AI_table
    lua_pop(from, 1); // the thread (or its placeholder)
}

} // namespace

AI_state& CScript::thread_entry(lua_State* on) {
    auto entry = threads.find(on);
    if (entry == threads.end()) {
        // A coroutine that thread_start did not create (for example from the
        // standard coroutine library) joins the script threads here.
        entry = threads.emplace(on, AI_state()).first;
        lua_checkstack(on, 2);
        lua_pushthread(on);
        anchor(state, on, on);
    }
    return entry->second;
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

bool CScript::check_cond(lua_State* on, const std::string& text) {
    std::string chunk = "return (" + text + ")";
    lua_checkstack(on, 2);
    if (luaL_loadstring(on, chunk.c_str()) != 0) {
        lua_pop(on, 1);
        return true; // a condition that does not compile holds
    }
    if (protected_call(on, 0, 1) != 0) {
        lua_pop(on, 1);
        return true; // nor does one that raises an error
    }
    bool value = lua_toboolean(on, -1) != 0;
    lua_pop(on, 1);
    return value;
}

void CScript::destroy_AI_state(std::map<lua_State*, AI_state>::iterator entry) {
    std::string key = anchor_key(entry->first);
    lua_checkstack(state, 3);
    lua_getglobal(state, "AI_table");
    lua_pushlstring(state, key.data(), key.size());
    lua_pushnil(state);
    lua_settable(state, -3);
    lua_pop(state, 1);
    threads.erase(entry);
}

int CScript::create_AI_state(lua_State* caller) {
    int count = lua_gettop(caller);
    if (count < 2 || lua_type(caller, 1) != LUA_TFUNCTION ||
        (lua_type(caller, 2) != LUA_TSTRING && lua_type(caller, 2) != LUA_TNUMBER))
        return 0;
    lua_checkstack(caller, count + 4);
    lua_State* thread = lua_newthread(caller); // on top of the caller's stack
    lua_checkstack(thread, count + 2);
    lua_pushvalue(caller, 1);
    lua_xmove(caller, thread, 1);

    size_t length = 0;
    const char* kill_text = lua_tolstring(caller, 2, &length);
    std::string kill(kill_text, length);
    if (!kill.empty() && check_cond(caller, kill)) {
        lua_pop(caller, 1); // the thread is left to the collector
        return 0;
    }
    int extra = count - 2;
    for (int k = 3; k <= count; ++k)
        lua_pushvalue(caller, k);
    lua_xmove(caller, thread, extra);

    AI_state entry;
    entry.kill_cond = kill;
    threads.emplace(thread, entry);
    lua_pushvalue(caller, -1);
    anchor(state, caller, thread);

    // The first slice runs now, inside thread_start.
    int status = lua_resume(thread, extra);
    if (status == LUA_YIELD) {
        lua_settop(thread, 0);
    } else {
        auto found = threads.find(thread);
        if (found != threads.end())
            destroy_AI_state(found);
    }
    return 1; // the thread, still on top of the caller's stack
}

void CScript::think() {
    // A. The thread pass, in ascending order of the threads' addresses.
    for (auto it = threads.begin(); it != threads.end();) {
        lua_State* thread = it->first;
        AI_state& entry = it->second;
        if (entry.timer > 0)
            --entry.timer;
        bool remove = !entry.kill_cond.empty() && check_cond(thread, entry.kill_cond);
        if (!remove) {
            bool ready =
                entry.timer == 0 || (!entry.cond.empty() && check_cond(thread, entry.cond));
            if (!ready) {
                ++it;
                continue;
            }
            // A script may have finished the coroutine behind our back with
            // coroutine.resume; only a suspended one can be resumed.
            int status = lua_status(thread) == LUA_YIELD ? lua_resume(thread, 0) : LUA_ERRRUN;
            if (status == LUA_YIELD) {
                lua_settop(thread, 0);
                ++it;
                continue;
            }
            remove = true;
        }
        // Threads started during the resume are already in the map, so the
        // next entry is taken only now.
        auto next = std::next(it);
        destroy_AI_state(it);
        it = next;
    }

    // B. Start of the level body: the chunk init_level left on the stack.
    if (level_start) {
        level_start = false;
        lua_resume(state, 0);
        lua_settop(state, 0);
    }

    // C. The level body's wait, only while it is suspended in one.
    if (lua_status(state) == LUA_YIELD) {
        bool ready = false;
        if (timer_on) {
            --timer;
            ready = timer == 0;
        }
        if (!ready && !cond.empty())
            ready = check_cond(state, cond);
        if (ready) {
            timer_on = false;
            lua_resume(state, 0);
            lua_settop(state, 0);
        }
    }
}
