// The script threads and the level body: waits, conditions and the
// per-frame pass that resumes every coroutine whose wait is over.
//
// Every live script thread is in `threads` and anchored in a registry table
// under "0x" + the address of its state, so the collector leaves it alone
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

std::string anchor_key(lua_State* thread) {
    char key[32];
    std::snprintf(key, sizeof key, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(thread));
    return key;
}

// Sets key to the value on top of `on` (popping it) in the anchor table and,
// while it is a table, in AI_table.
void store_anchor(lua_State* on, const void* anchors_key, const std::string& key) {
    lua_pushlightuserdata(on, const_cast<void*>(anchors_key));
    lua_rawget(on, LUA_REGISTRYINDEX);
    lua_pushlstring(on, key.data(), key.size());
    lua_pushvalue(on, -3);
    lua_rawset(on, -3);
    lua_pop(on, 1);
    lua_pushliteral(on, "AI_table");
    lua_rawget(on, LUA_GLOBALSINDEX);
    if (lua_istable(on, -1)) {
        lua_pushlstring(on, key.data(), key.size());
        lua_pushvalue(on, -3);
        lua_rawset(on, -3);
    }
    lua_pop(on, 2);
}

} // namespace

void CScript::anchor(lua_State* thread) {
    store_anchor(service, &ANCHORS_KEY, anchor_key(thread));
}

void CScript::unanchor(lua_State* thread) {
    lua_pushnil(service);
    store_anchor(service, &ANCHORS_KEY, anchor_key(thread));
}

AI_state& CScript::thread_entry(lua_State* on) {
    auto entry = threads.find(on);
    if (entry == threads.end()) {
        // A coroutine that thread_start did not create (for example from the
        // standard coroutine library) joins the script threads here. It runs
        // a C function of ours, so it has room for one more value.
        entry = threads.emplace(on, AI_state()).first;
        lua_pushthread(on);
        lua_xmove(on, service, 1);
        anchor(on);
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

bool CScript::check_cond(const std::string& text) {
    std::string chunk = "return (" + text + ")";
    lua_State* on = calls;
    // A condition that cannot even be evaluated holds, like one that fails.
    if (!lua_checkstack(on, 2))
        return true;
    if (luaL_loadstring(on, chunk.c_str()) != 0) {
        script_error(on, ("condition \"" + text + "\"").c_str(), false, false);
        lua_pop(on, 1);
        return true; // a condition that does not compile holds
    }
    if (protected_call(on, 0, 1) != 0) {
        script_error(on, ("condition \"" + text + "\"").c_str(), false, false);
        lua_pop(on, 1);
        return true; // nor does one that raises an error
    }
    bool value = lua_toboolean(on, -1) != 0;
    lua_pop(on, 1);
    return value;
}

void CScript::destroy_AI_state(std::map<lua_State*, AI_state>::iterator entry) {
    unanchor(entry->first);
    threads.erase(entry);
}

int CScript::create_AI_state(lua_State* caller) {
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
    AI_state entry;
    entry.kill_cond.assign(kill_text, length);
    if (!entry.kill_cond.empty() && check_cond(entry.kill_cond)) {
        lua_pop(caller, 1); // the thread is left to the collector
        return 0;
    }
    // One at a time, so the caller needs no room for a copy of them all.
    int extra = count - 2;
    for (int k = 3; k <= count; ++k) {
        lua_pushvalue(caller, k);
        lua_xmove(caller, thread, 1);
    }

    threads.emplace(thread, std::move(entry));
    lua_pushvalue(caller, -1);
    lua_xmove(caller, service, 1);
    anchor(thread);

    // The first slice runs now, inside thread_start.
    int status = resume(thread, native ? extra + 1 : extra);
    if (status == LUA_YIELD) {
        lua_settop(thread, 0);
    } else {
        if (status != 0)
            script_error(thread, "thread", true, true);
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
        bool remove = !entry.kill_cond.empty() && check_cond(entry.kill_cond);
        if (!remove) {
            bool ready = entry.timer == 0 || (!entry.cond.empty() && check_cond(entry.cond));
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
        // Threads started during the resume are already in the map, so the
        // next entry is taken only now.
        auto next = std::next(it);
        destroy_AI_state(it);
        it = next;
    }

    // B. Start of the level body: the chunk init_level left on the stack.
    if (level_start) {
        level_start = false;
        level_started = true;
        // A level that did not load fails at its start; its load error
        // has been told already.
        if (resume(state, 0) > LUA_YIELD && !level_load_failed)
            script_error(state, "level body", true, true);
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
            ready = check_cond(cond);
        if (ready) {
            timer_on = false;
            if (resume(state, 0) > LUA_YIELD)
                script_error(state, "level body", true, true);
            lua_settop(state, 0);
        }
    }
}
