// The guards that stop scripts keep their promise: each slice pays for its
// own processor time, so a slice stopped for its time leaves every other
// slice of the step alone; time spent waiting is not computing; the
// instruction budget stops a slice at the same instruction in every run;
// and nothing the scripts see is laid out by memory addresses.
#include "script/script.h"
#include "script/script_threads.h"
#include "script/time_guard.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;

// A thread that builds large strings for ever (few instructions, much
// time), started first; a thread that computes a little and waits every
// frame; the level body counting frames; and, in the frame the first
// thread starts its loop, a bullet on the hero whose hit calls hero_die
// after the thread pass. Only the looping thread is stopped.
TEST(ScriptGuards, ASliceStoppedForItsTimeLeavesTheOtherSlicesOfTheStepAlone) {
    CTestWorld world;
    the::script().set_time_limit(0.2);
    ASSERT_EQ(world.run("p = enbullet_create_proto('bullet.png', 0, 0, 1) "
                        "function hero_die() died = engine_get_frame() end"),
              "");
    world.play_level(
        "thread_start(function() wait_time(3) enbullet_create(p, hero_x(), hero_y(), 0, 0) "
        "looping = engine_get_frame() while true do local s = string.rep('ab', 4e6) end end, '')\n"
        "thread_start(function() while true do local x = 0 for i = 1, 5000 do x = x + i end "
        "counted = (counted or 0) + 1 wait_time(1) end end, '')\n"
        "while true do body = (body or 0) + 1 wait_time(1) end",
        8);
    EXPECT_EQ(world.number("looping"), 4);
    EXPECT_EQ(world.number("died"), 4);
    EXPECT_EQ(world.number("counted"), 8);
    EXPECT_EQ(world.number("body"), 9); // its first wait ends in the frame it began
    EXPECT_EQ(lua_status(world.host()), LUA_YIELD);
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u);
    EXPECT_EQ(the::script().get_error_count(), 1);
    EXPECT_EQ(the::script().get_time_guard().stop_count(), 1);
}

// Wall time that passes while the slice does not compute (a child process
// that sleeps here; a stopped or descheduled game alike) counts nothing:
// the slice that slept then computes past a count hook and calls a guarded
// library function, both of which look at the clock, and goes on. A guard
// on the wall clock would stop each of them there.
TEST(ScriptGuards, TimeSpentWaitingIsNotComputing) {
    CTestWorld world;
    the::script().set_time_limit(0.1);
    const std::string after = " for i = 1, 5000 do end string.len('x') ";
    world.play_level("os.execute('sleep 0.4')" + after +
                         "slept = true wait_time(1) "
                         "thread_start(function() os.execute('sleep 0.4')" +
                         after + "thread_slept = true end, '')",
                     3);
    EXPECT_EQ(world.text("slept"), "true");
    EXPECT_EQ(world.text("thread_slept"), "true");
    EXPECT_EQ(the::script().get_error_count(), 0);
    EXPECT_EQ(the::script().get_time_guard().stop_count(), 0);
}

// While a recording plays, a slice with a recorded stop stops there; one
// whose recorded stop it never meets (it runs past the count, or returns
// first) is still under the clock, and the replay has parted from its
// recording, as it has when the clock stops a slice the recording did not
// (at ten times the limit while the replay still follows it, at the limit
// itself from then on). Every stop made is kept for a recording made
// meanwhile, the replayed one as it was recorded. Counts are those of the
// count hook: multiples of 1,000 here.
TEST(ScriptGuards, ARecordedStopCanOnlyAddAStop) {
    // Few instructions and much time, so that the clock, not the budget,
    // stops it.
    const char* const LOOP = "while true do local s = string.rep('ab', 2e5) end";
    const SGuardStop MET{1, 1000, 0};
    struct SCase {
        const char* name;
        const char* code;
        bool replaying;
        std::vector<SGuardStop> recorded;
        bool stopped, parted;
    } const cases[] = {
        {"met", LOOP, true, {MET}, true, false},
        {"passed", LOOP, true, {{1, 1001, 0}}, true, true},
        // A count past the budget's end is never met: the clock, not the
        // budget, stops the slice (a clock held off until the count is
        // passed let such a loop run for minutes).
        {"never reached", LOOP, true, {{1, 300000, 0}}, true, true},
        {"returned first", "return 1", true, {MET}, false, true},
        {"another slice's", LOOP, true, {{2, 1000, 0}}, true, true},
        {"not replaying", LOOP, false, {}, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScript host;
        CTimeGuard guard;
        host.set_time_guard(guard);
        host.set_time_limit(0.05);
        // Far more than the clock lets the loop run (a guard that let it
        // run on fails here, not after minutes).
        host.set_instruction_budget(200000);
        guard.set_replaying(c.replaying);
        guard.begin_interval(c.recorded);
        lua_State* on = host.get_call_state();
        ASSERT_EQ(luaL_loadstring(on, c.code), 0);
        const int status = host.protected_call(on, 0, 0);
        const std::string error = status != 0 && lua_isstring(on, -1) ? lua_tostring(on, -1) : "";
        EXPECT_EQ(status != 0, c.stopped) << error;
        if (c.stopped) {
            EXPECT_NE(error.find("ran for more than 0.05"), std::string::npos) << error;
        }
        EXPECT_EQ(guard.stop_count(), c.stopped ? 1 : 0);
        const std::vector<SGuardStop> kept = guard.take_stops();
        ASSERT_EQ(kept.size(), c.stopped ? 1u : 0u);
        if (c.stopped) {
            EXPECT_EQ(kept[0].slice, 1u);
            EXPECT_EQ(kept[0] == MET, c.replaying && !c.parted);
        }
        EXPECT_EQ(guard.has_parted(), c.parted);
        EXPECT_EQ(guard.take_parting(), c.parted);
        EXPECT_FALSE(guard.take_parting());
        // A replay that has parted runs what follows under the plain limit.
        EXPECT_EQ(guard.limit_factor(), c.replaying && !c.parted ? CTimeGuard::REPLAY_FACTOR : 1);
    }
}

// The count hook never comes later than the budget's end, and no hook
// interval depends on the clock: a thread that draws numbers until the
// budget stops it ends at the same iteration in every run.
TEST(ScriptGuards, TheBudgetStopsASliceAtTheSameInstructionInEveryRun) {
    std::set<std::string> counts, digests;
    for (int run = 0; run < 4; ++run) {
        SOptions options;
        options.seeded = true;
        options.seed = 7;
        CTestWorld world(true, {}, options);
        the::script().set_instruction_budget(3000003);
        world.play_level("thread_start(function() wait_time(1) local n = 0 "
                         "while true do n = n + 1 drawn = n math.random() end end, '')",
                         3);
        counts.insert(world.text("drawn"));
        digests.insert(state_hash(the::level()));
    }
    EXPECT_EQ(counts.size(), 1u) << *counts.begin();
    EXPECT_EQ(digests.size(), 1u);
    // A slice that counts k times ran about four instructions a count
    // (add, set, get, call...): it was stopped at its budget, not later.
    const double drawn = std::stod(*counts.begin());
    EXPECT_GT(drawn, 3000003 / 8.0);
    EXPECT_LT(drawn, 3000003 / 4.0);
}

// The stop comes at the budget's end exactly, whatever the remainder of the
// hook's interval of 1,000 instructions: a loop of three instructions sets
// its counter once more for every three instructions more of budget, below
// the interval, across it and above it. (A first hook that came at the
// interval instead of what is left of the budget would stop every budget
// under 1,000 at the same place.)
TEST(ScriptGuards, TheHookComesExactlyAtTheBudgetsEnd) {
    auto reached = [](int budget) {
        CScript host;
        host.set_instruction_budget(budget);
        lua_State* on = host.get_call_state();
        // One instruction to start, then add, set global, jump.
        EXPECT_EQ(luaL_loadstring(on, "local n = 0 while true do n = n + 1 reached = n end"), 0);
        EXPECT_NE(host.protected_call(on, 0, 0), 0);
        lua_pop(on, 1);
        lua_getglobal(on, "reached");
        const double value = lua_isnumber(on, -1) ? lua_tonumber(on, -1) : 0;
        lua_pop(on, 1);
        return value;
    };
    for (int budget : {1, 2, 100, 500, 996, 997, 998, 999, 1000, 1001, 1997, 2500}) {
        SCOPED_TRACE(budget);
        const double at = reached(budget);
        EXPECT_EQ(reached(budget + 3), at + 1);
        EXPECT_GE(at, (budget - 4) / 3);
        EXPECT_LE(at, budget / 3);
    }
}

// The host's registry entries and AI_table's keys are integers and start
// numbers, not addresses, so Lua's memory count, and with it the
// collector's timing, is the same in every run: here, whatever memory the
// process holds before the world is built.
TEST(ScriptGuards, LuasMemoryCountDoesNotDependOnAddresses) {
    std::set<std::string> counts;
    for (int padding : {0, 3, 50, 700}) {
        std::vector<std::unique_ptr<char[]>> pad;
        for (int k = 0; k < padding; ++k)
            pad.emplace_back(new char[24 + static_cast<size_t>(k * 53 % 700)]);
        SOptions options;
        options.seeded = true;
        options.seed = 11;
        CTestWorld world(true, {}, options);
        world.play_level("for k = 1, 60 do thread_start(function() while true do "
                         "wait_time(k % 5 + 1) end end, '') end\n"
                         "cache = setmetatable({}, {__mode = 'v'})\n"
                         "while true do local key = 'k' .. math.random(1, 300) "
                         "cache[key] = cache[key] or {} wait_time(1) end",
                         200);
        counts.insert(world.text("string.format('%.3f', collectgarbage('count'))"));
    }
    EXPECT_EQ(counts.size(), 1u) << *counts.begin();
}

} // namespace
