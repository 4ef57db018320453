// Script threads and waits: when each kind of wait ends for a thread and for
// the level body, kill conditions, starting threads, anchoring in AI_table,
// coroutines of the standard library, conditions, log, and waits refused
// where the host runs code through a protected call.
#include "engine/engine.h"
#include "script/script.h"
#include "support/world_fixture.h"

extern "C" {
#include <lua.h>
}

#include <gtest/gtest.h>
#include <string>

namespace {

using testing_support::CTestWorld;

// Starts the level script source and makes frames world steps.
int anchored(CTestWorld& world) {
    return static_cast<int>(world.number("(function() local n = 0 for _ in pairs(AI_table) do "
                                         "n = n + 1 end return n end)()"));
}

TEST(ScriptThreads, TheBossExampleFrameByFrame) {
    CTestWorld world;
    world.play_level(
        "log_ = {} local function note(s) log_[#log_ + 1] = s .. engine_get_frame() end\n"
        "thread_start(function() note('A start ') wait_time(3) boss_dead = true "
        "note('A resumed ') end, '')\n"
        "wait_time(2) note('after 2 ')\n"
        "wait_cond('boss_dead') note('boss dead ')\n"
        "wait_time(60) note('after 60 ')\n"
        "wait_time_cond(60, 'false') note('after 60 for real ')\n",
        1);
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u);
    EXPECT_EQ(anchored(world), 1);
    EXPECT_EQ(the::level().threads.get_timer(), 1u); // counted down once already
    world.step(200);
    EXPECT_EQ(world.text("table.concat(log_, ',')"),
              "A start 1,after 2 2,A resumed 4,boss dead 4,after 60 5,after 60 for real 65");
    EXPECT_TRUE(the::level().threads.get_threads().empty());
    EXPECT_EQ(anchored(world), 0);
}

// Each case waits in a thread started by the level body in frame 1, or in
// the level body itself, and records the frame in which the wait returned.
struct SWaitCase {
    const char* name;
    bool in_thread;
    const char* wait;
    const char* resumed; // the frame, or "nil" when it never returned
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SWaitCase& c, std::ostream* out) {
    *out << c.name;
}

class WaitsEnd : public ::testing::TestWithParam<SWaitCase> {};

TEST_P(WaitsEnd, InTheFrameOfTheTable) {
    const SWaitCase& c = GetParam();
    CTestWorld world;
    std::string body = std::string(c.wait) + " resumed = engine_get_frame()";
    if (c.in_thread)
        body = "thread_start(function() " + body + " end, '')";
    world.play_level(body, 150);
    EXPECT_EQ(world.text("resumed"), c.resumed);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptThreads, WaitsEnd,
    ::testing::Values(
        SWaitCase{"ThreadTime3", true, "wait_time(3)", "4"},
        SWaitCase{"ThreadTime1", true, "wait_time(1)", "2"},
        SWaitCase{"ThreadTime0LikeTime1", true, "wait_time(0)", "2"},
        SWaitCase{"ThreadNegativeTimeIsHuge", true, "wait_time(-1)", "nil"},
        SWaitCase{"ThreadCondWithoutFramesLeft", true, "wait_cond('false')", "2"},
        SWaitCase{"ThreadEmptyCondWithoutFramesLeft", true, "wait_cond('')", "2"},
        SWaitCase{"ThreadTimeCondByTime", true, "wait_time_cond(5, 'false')", "6"},
        SWaitCase{"ThreadTimeCondByCond", true, "wait_time_cond(100, 'true')", "2"},
        SWaitCase{"ThreadCondThatFailsHolds", true, "wait_time_cond(100, 'x < 1')", "2"},
        SWaitCase{"ThreadCondWithSyntaxErrorHolds", true, "wait_time_cond(100, '((')", "2"},
        SWaitCase{"LevelTime1SameFrame", false, "wait_time(1)", "1"},
        SWaitCase{"LevelTime2NextFrame", false, "wait_time(2)", "2"},
        SWaitCase{"LevelTime5", false, "wait_time(5)", "5"},
        SWaitCase{"LevelTime0Never", false, "wait_time(0)", "nil"},
        SWaitCase{"LevelCondSameFrame", false, "wait_cond('true')", "1"},
        SWaitCase{"LevelCondFalseNever", false, "wait_cond('false')", "nil"},
        SWaitCase{"LevelEmptyCondNever", false, "wait_cond('')", "nil"},
        SWaitCase{"LevelTimeCondByTime", false, "wait_time_cond(4, 'false')", "4"},
        SWaitCase{"LevelTimeCondByCond", false, "wait_time_cond(100, 'engine_get_frame() >= 7')",
                  "7"},
        SWaitCase{"LevelTime0WithCond", false, "wait_time_cond(0, 'engine_get_frame() == 9')",
                  "9"}),
    [](const auto& info) { return info.param.name; });

TEST(ScriptThreads, AConditionStaysInForceForLaterWaits) {
    CTestWorld world;
    // Thread: its condition ends the first wait after 10 frames; the 90 frames
    // left run on during the next wait, whose condition never holds.
    // Level: boss_dead stays true, so wait_time(60) ends at its first check.
    world.play_level(
        "thread_start(function() wait_time_cond(100, 'x') t1 = engine_get_frame() "
        "wait_cond('y') t2 = engine_get_frame() end, '')\n"
        "wait_time(10) x = true boss_dead = true\n"
        "wait_cond('boss_dead') l1 = engine_get_frame() wait_time(60) l2 = engine_get_frame()",
        150);
    EXPECT_EQ(world.number("t1"), 11); // the level body set x after the thread pass
    EXPECT_EQ(world.number("t2"), 101);
    // Set in frame 10, the level body's condition is first checked in 11.
    EXPECT_EQ(world.number("l1"), 11);
    EXPECT_EQ(world.number("l2"), 12);
}

TEST(ScriptThreads, WhereAThreadStartsDecidesItsFirstVisit) {
    CTestWorld world;
    // A hero callback runs before the thread pass, a bullet callback after
    // the level body: wait_time(1) returns in the same frame for the first,
    // in the next for the second.
    ASSERT_EQ(world.run("function hero_fire_begin() thread_start(function() "
                        "from_fire = engine_get_frame() wait_time(1) "
                        "fire_resumed = engine_get_frame() end, '') end\n"
                        "function hero_graze() thread_start(function() "
                        "from_graze = engine_get_frame() wait_time(1) "
                        "graze_resumed = engine_get_frame() end, '') end"),
              "");
    world.step(2);
    world.press(SDLK_z);
    world.step();
    EXPECT_EQ(world.number("from_fire"), 3);
    EXPECT_EQ(world.number("fire_resumed"), 3);

    world.run("sprite_set_scale(hero_sprite(), 0.5) enbullet_create_proto('bullet.png', 0, 0, 1) "
              "enbullet_create(0, 192, 115, 0, 0)");
    world.step();
    EXPECT_EQ(world.number("from_graze"), 4);
    EXPECT_EQ(world.text("graze_resumed"), "nil");
    world.step();
    EXPECT_EQ(world.number("graze_resumed"), 5);
}

TEST(ScriptThreads, KillConditions) {
    CTestWorld world;
    world.play_level( // Already true: the body never runs and nothing is returned.
        "early = select('#', thread_start(function() early_ran = true end, 'true'))\n"
        "syntax = select('#', thread_start(function() syntax_ran = true end, '(('))\n"
        // True in the frame in which the wait ends: removed, not resumed.
        "thread_start(function() wait_time(3) late_ran = true end, 'kill_now')\n"
        "wait_time(3) kill_now = true",
        1);
    EXPECT_EQ(world.number("early"), 0);
    EXPECT_EQ(world.text("early_ran"), "nil");
    EXPECT_EQ(world.number("syntax"), 0);
    EXPECT_EQ(world.text("syntax_ran"), "nil");
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u);
    world.step(2); // frame 3: the level body sets kill_now after the pass
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u);
    world.step(); // frame 4: the wait ends, but the kill condition holds
    EXPECT_EQ(world.text("late_ran"), "nil");
    EXPECT_TRUE(the::level().threads.get_threads().empty());
    EXPECT_EQ(anchored(world), 0);
}

TEST(ScriptThreads, ThreadStartPassesItsExtraArgumentsAndReturnsTheThread) {
    CTestWorld world;
    ASSERT_EQ(world.run("function f(...) got = {n = select('#', ...), ...} end\n"
                        "t12 = thread_start(f, '', 1, 2) n12 = got.n a = got[1] b = got[2]\n"
                        "t0 = thread_start(f, '') n0 = got.n\n"
                        "numeric_kill = thread_start(f, 0)\n" // a number is no kill condition
                        "none = {thread_start(5, '')} nokill = {thread_start(f)}"),
              "");
    EXPECT_EQ(world.number("n12"), 2);
    EXPECT_EQ(world.number("a"), 1);
    EXPECT_EQ(world.number("b"), 2);
    EXPECT_EQ(world.number("n0"), 0);
    // A body that returns at once: the finished thread comes back and is
    // neither in the thread table nor anchored.
    EXPECT_EQ(world.text("type(t12)"), "thread");
    EXPECT_EQ(world.text("coroutine.status(t12)"), "dead");
    EXPECT_EQ(world.text("numeric_kill"), "nil"); // a warning says why
    EXPECT_EQ(world.number("#none"), 0);
    EXPECT_EQ(world.number("#nokill"), 0);
    EXPECT_TRUE(the::level().threads.get_threads().empty());
    EXPECT_EQ(anchored(world), 0);
    // A body that fails in its first slice is removed the same way.
    EXPECT_EQ(world.run("failed = thread_start(function() error('x') end, '')"), "");
    EXPECT_EQ(world.text("type(failed)"), "thread");
    EXPECT_TRUE(the::level().threads.get_threads().empty());
}

// The key is made from the thread's start number, not its address, so that
// AI_table is laid out the same in every run.
TEST(ScriptThreads, LiveThreadsAreAnchoredUnderTheirStartNumber) {
    CTestWorld world;
    world.play_level("for k = 1, 16 do thread_start(function() end, '') end\n"
                     "local t = thread_start(function() wait_time(5) done = true end, '')\n"
                     "for k, v in pairs(AI_table) do if v == t then key = k end end\n"
                     "t = nil collectgarbage('collect')",
                     1);
    ASSERT_EQ(the::level().threads.get_threads().size(), 1u);
    EXPECT_EQ(the::level().threads.get_threads().begin()->first, 17u);
    EXPECT_EQ(world.text("key"), "0x11");
    world.run("collectgarbage('collect')");
    world.step(5);
    EXPECT_EQ(world.text("done"), "true"); // the anchor kept it alive
    EXPECT_EQ(world.text("AI_table[key]"), "nil");
}

TEST(ScriptThreads, AStandardCoroutineJoinsAtItsFirstWait) {
    CTestWorld world;
    world.play_level("co = coroutine.create(function(a) first = a wait_time(2) "
                     "resumed = engine_get_frame() end)\n"
                     "before = next(AI_table) == nil ok = coroutine.resume(co, 'x')\n"
                     "joined = AI_table['0x1'] == co",
                     1);
    EXPECT_EQ(world.text("before"), "true");
    EXPECT_EQ(world.text("first"), "x");
    EXPECT_EQ(world.text("joined"), "true");
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u);
    world.step(3);
    EXPECT_EQ(world.number("resumed"), 3);
    EXPECT_TRUE(the::level().threads.get_threads().empty());
}

TEST(ScriptThreads, ConditionsUseLuasTruthAndFailuresCountAsTrue) {
    CTestWorld world(false);
    world.run("local_seen = 1 function two() return false, 1 end");
    struct {
        const char* text;
        bool value;
    } cases[] = {
        {"nil", false},
        {"false", false},
        {"0", true},
        {"''", true},
        {"two()", false},
        {"1, false", true} /* no expression: a syntax error */,
        {"undefined_global < 1", true},
        {"((", true},
        {"error('x')", true},
        {"local_seen == 1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(the::script().check_cond(c.text), c.value) << c.text;
    EXPECT_EQ(world.host_stack_height(), 0);
}

TEST(ScriptThreads, LogChecksOneArgumentAndWritesNothing) {
    CTestWorld world(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(world.run("results = select('#', log('hello')) log(5)"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(world.number("results"), 0);
    EXPECT_EQ(world.run("log()"), "Wrong arguments number!");
    EXPECT_EQ(world.run("log('a', 'b')"), "Wrong arguments number!");
}

const char* const REFUSED =
    "wait_time: cannot wait here, only the level body and script threads can";

TEST(ScriptThreads, WaitsAreRefusedWhileTheStartUpScriptsLoad) {
    CTestWorld world(false);
    world.write_script("init", "before = 1 wait_time(1) after = 1");
    world.write_script("hero", "ok, message = pcall(wait_cond, 'true') "
                               "ok2, message2 = pcall(wait_time_cond, 1, 'true') hero_done = 1");
    EXPECT_NE(the::script().run_script("init"), 0);
    EXPECT_EQ(the::script().run_script("hero"), 0);
    EXPECT_EQ(world.number("before"), 1);
    EXPECT_EQ(world.text("after"), "nil"); // the error ended the script
    EXPECT_EQ(world.text("ok"), "false");
    EXPECT_EQ(world.text("message"),
              "wait_cond: cannot wait here, only the level body and script threads can");
    EXPECT_EQ(world.text("message2"),
              "wait_time_cond: cannot wait here, only the level body and script threads can");
    EXPECT_EQ(world.number("hero_done"), 1);
    EXPECT_FALSE(the::level().threads.get_timer_on());
    EXPECT_EQ(the::level().threads.get_cond(), "");
    EXPECT_EQ(world.host_stack_height(), 0);
    EXPECT_EQ(lua_status(world.host()), 0);

    // The level still starts and waits normally afterwards.
    world.start();
    world.play_level("wait_time(3) level_resumed = engine_get_frame()", 5);
    EXPECT_EQ(world.number("level_resumed"), 3);
}

// The engine's hero callbacks and the bullet callbacks run on the host
// state while the level body is suspended in its wait: their waits are
// refused and the level body's wait goes on untouched.
TEST(ScriptThreads, WaitsInCallbacksLeaveTheLevelBodysWaitAlone) {
    for (const char* callback : {"hero_focus_begin", "hero_focus", "hero_fire_begin", "hero_fire",
                                 "hero_graze", "hero_die"}) {
        SCOPED_TRACE(callback);
        CTestWorld world;
        ASSERT_EQ(world.run(std::string("calls = 0 function ") + callback +
                            "() calls = calls + 1 "
                            "if calls == 1 then ok, message = pcall(wait_time, 1) end "
                            "reached = false wait_time_cond(1, 'true') reached = true end"),
                  "");
        world.write_script("level1",
                           "wait_time_cond(8, 'false') level_resumed = engine_get_frame()");
        the::level().threads.init_level(1);
        world.step(3);
        ASSERT_EQ(the::level().threads.get_timer(), 5u);
        world.press(SDLK_LSHIFT);
        world.press(SDLK_z);
        world.run(
            "sprite_set_scale(hero_sprite(), 0.5) enbullet_create_proto('bullet.png', 0, 0, 1) "
            "enbullet_create(0, 192, 112, 0, 0) enbullet_create(0, 192, 100, 0, 0)");
        world.step(); // frame 4
        EXPECT_GE(world.number("calls"), 1);
        EXPECT_EQ(world.text("ok"), "false");
        EXPECT_EQ(world.text("message"), REFUSED);
        EXPECT_EQ(world.text("reached"), "false");
        EXPECT_EQ(the::level().threads.get_timer(), 4u);
        EXPECT_TRUE(the::level().threads.get_timer_on());
        EXPECT_EQ(the::level().threads.get_cond(), "false");
        EXPECT_EQ(world.text("level_resumed"), "nil");
        world.step(4);
        EXPECT_EQ(world.number("level_resumed"), 8);
        EXPECT_EQ(world.host_stack_height(), 0);
    }
}

TEST(ScriptThreads, AThreadStartedInACallbackMayWait) {
    CTestWorld world;
    ASSERT_EQ(
        world.run("t = thread_start(function() wait_time(2) waited = engine_get_frame() end, '')"),
        "");
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u);
    world.step(2);
    EXPECT_EQ(world.number("waited"), 2);
}

TEST(ScriptThreads, AnErrorEndsOnlyTheCoroutineItHappensIn) {
    CTestWorld world;
    world.play_level(
        "thread_start(function() wait_time(1) wait_time() never = true end, '')\n"
        "thread_start(function() for k = 1, 5 do wait_time(1) end survivor = engine_get_frame() "
        "end, '')\n"
        "wait_time(2) error('level fails')",
        10);
    EXPECT_EQ(world.text("never"), "nil");
    EXPECT_EQ(world.number("survivor"), 6);
    EXPECT_TRUE(the::level().threads.get_threads().empty());
    EXPECT_NE(lua_status(world.host()), LUA_YIELD);
    // The dead body's stack stays (closures may refer to its locals), and
    // nothing else is left on it.
    const int height = world.host_stack_height();
    world.step(5);
    EXPECT_EQ(world.host_stack_height(), height);
}

} // namespace

namespace {

// Lua itself refuses a yield across a C call such as pcall; such a refused
// wait must leave the caller's wait as it was, or a later wait would end by
// frames the script never asked for.
TEST(ScriptThreads, AWaitThatLuaRefusesChangesNoWait) {
    CTestWorld world;
    world.play_level("thread_start(function() wait_time(10) done = true end, '')\n"
                     "refused = not pcall(wait_time, 3)\n"
                     "wait_cond('done') resumed = engine_get_frame()\n"
                     "thread_start(function()\n"
                     "    thread_refused = not pcall(wait_time, 2)\n"
                     "    wait_cond('false') thread_resumed = engine_get_frame()\n"
                     "end, '')\n",
                     40);
    EXPECT_EQ(world.text("refused"), "true");
    EXPECT_EQ(world.text("resumed"), "11");
    EXPECT_EQ(world.text("thread_refused"), "true");
    // With no frames left, a thread's wait_cond ends at its next visit.
    EXPECT_EQ(world.text("thread_resumed"), "12");
}

TEST(ScriptThreads, ThePassVisitsThreadsInTheOrderTheyWereStarted) {
    CTestWorld world;
    // Started in a shuffled order of their names; a standard coroutine joins
    // at its first wait, after them.
    world.play_level("order = {}\n"
                     "for _, name in ipairs({'e', 'b', 'd', 'a', 'c'}) do\n"
                     "  thread_start(function() while true do wait_time(1) "
                     "order[#order + 1] = name end end, '')\n"
                     "end\n"
                     "local co = coroutine.create(function() while true do wait_time(1) "
                     "order[#order + 1] = 'co' end end)\n"
                     "coroutine.resume(co)\n",
                     3);
    EXPECT_EQ(world.text("table.concat(order, ' ')"), "e b d a c co e b d a c co");
}

TEST(ScriptThreads, AThreadStartedDuringThePassWaitsForTheNextOne) {
    CTestWorld world;
    // Each link waits a frame, starts its successor and ends: one link runs
    // per frame, whatever the threads' addresses.
    world.play_level("runs = {}\n"
                     "local function link(n)\n"
                     "  local frame = engine_get_frame()\n"
                     "  runs[frame] = (runs[frame] or 0) + 1\n"
                     "  wait_time(1)\n"
                     "  thread_start(link, '', n + 1)\n"
                     "end\n"
                     "thread_start(link, '', 1)\n",
                     60);
    for (int frame = 1; frame <= 60; ++frame)
        EXPECT_EQ(world.number("runs[" + std::to_string(frame) + "]"), 1) << "frame " << frame;
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u);
}

// Compiled conditions are kept while in use; texts made up anew each frame
// are compiled anew and collected, not piled up.
TEST(ScriptThreads, ConditionsMadeUpEveryFrameDoNotPileUp) {
    CTestWorld world;
    world.play_level("checks = 0 function check() checks = checks + 1 return true end\n"
                     "for k = 1, 30 do wait_cond('check() or ' .. k) end\n"
                     "start_kib = collectgarbage('count')\n"
                     "for k = 1, 3000 do wait_cond('check() or ' .. k) end\n"
                     "collectgarbage() end_kib = collectgarbage('count')\n",
                     3040);
    EXPECT_EQ(world.number("checks"), 3030);
    EXPECT_LT(world.number("end_kib - start_kib"), 64);
}

} // namespace
