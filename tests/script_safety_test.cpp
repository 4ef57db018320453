// Scripts that are wrong in ways that used to crash or freeze the game get a
// Lua error, and the game goes on: yields where the host did not resume the
// code, more arguments than a stack holds, a replaced AI_table, loops that
// never wait, metatables on the globals, hostile numbers.
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/script_api_table.h"
#include "support/world_fixture.h"

extern "C" {
#include <lua.h>
}

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using testing_support::CTestWorld;

const char* const YIELD_REFUSED = "coroutine.yield: cannot yield here, only the level body, "
                                  "script threads and their coroutines can";

// A level whose body and one thread count frames; afterwards both must still
// be counting, whatever went wrong elsewhere. Started in frame 1, the body
// counts frame 1 twice: its first wait_time(1) ends in the frame it began.
const char* const COUNTING_LEVEL =
    "thread_start(function() while true do thread_frames = (thread_frames or 0) + 1 "
    "wait_time(1) end end, '')\n"
    "while true do body_frames = (body_frames or 0) + 1 wait_time(1) end";

void expect_counted(CTestWorld& world, int body, int thread) {
    EXPECT_EQ(world.number("body_frames"), body);
    EXPECT_EQ(world.number("thread_frames"), thread);
    EXPECT_EQ(lua_status(world.host()), LUA_YIELD);
}

void expect_still_counting(CTestWorld& world, int frames) {
    expect_counted(world, frames + 1, frames);
}

// coroutine.yield in a callback or a condition runs inside a protected call
// that the host made on a suspended coroutine: Lua 5.1 would let it through
// and the next resume would crash.
TEST(ScriptSafety, AYieldWhereTheHostDidNotResumeIsRefused) {
    struct {
        const char* name;
        const char* setup;    // run as a callback would be
        const char* in_level; // prepended to the counting level
    } cases[] = {
        {"hero_fire",
         "function hero_fire() calls = (calls or 0) + 1 "
         "ok, message = pcall(coroutine.yield) coroutine.yield() end",
         ""},
        {"hero_focus_begin",
         "function hero_focus_begin() calls = (calls or 0) + 1 "
         "ok, message = pcall(coroutine.yield, 1, 2) coroutine.yield() end",
         ""},
        {"hero_graze",
         "function hero_graze() calls = (calls or 0) + 1 "
         "ok, message = pcall(coroutine.yield) coroutine.yield() end",
         "enbullet_create(0, 192 + 20, 100, 0, 0)\n"},
        {"hero_die",
         "function hero_die() calls = (calls or 0) + 1 "
         "ok, message = pcall(coroutine.yield) coroutine.yield() end",
         "enbullet_create(0, 192, 100, 0, 0)\n"},
        {"wait condition",
         "function yielding() calls = (calls or 0) + 1 "
         "ok, message = pcall(coroutine.yield) return coroutine.yield() end",
         "thread_start(function() wait_time_cond(1000, 'yielding()') cond_ended = true end, '')\n"},
        {"kill condition",
         "function yielding() calls = (calls or 0) + 1 "
         "ok, message = pcall(coroutine.yield) return coroutine.yield() end",
         "thread_start(function() while true do wait_time(1) end end, 'yielding()')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestWorld world;
        ASSERT_EQ(world.run("sprite_set_scale(hero_sprite(), 1) "
                            "enbullet_create_proto('bullet.png', 0, 0, 1)"),
                  "");
        ASSERT_EQ(world.run(c.setup), "");
        world.press(SDLK_z);
        world.press(SDLK_LSHIFT);
        world.play_level(std::string(c.in_level) + COUNTING_LEVEL, 30);
        EXPECT_GE(world.number("calls"), 1);
        EXPECT_EQ(world.text("ok"), "false");
        EXPECT_EQ(world.text("message"), YIELD_REFUSED);
        expect_still_counting(world, 30);
    }
}

TEST(ScriptSafety, YieldsOfTheStartUpScriptsAreRefused) {
    CTestWorld world(false, {{"init", "ok, message = pcall(coroutine.yield) coroutine.yield() "
                                      "after = 1"}});
    EXPECT_EQ(world.text("message"), YIELD_REFUSED);
    EXPECT_EQ(world.text("after"), "nil");
    EXPECT_EQ(lua_status(world.host()), 0);
    world.start();
    world.play_level(COUNTING_LEVEL, 5);
    expect_still_counting(world, 5);
}

// Coroutines that scripts make and resume themselves yield as in plain Lua,
// also inside a callback, and the level body may yield itself.
TEST(ScriptSafety, CoroutinesOfTheScriptsStillYield) {
    CTestWorld world;
    ASSERT_EQ(world.run("function hero_fire() local gen = coroutine.wrap(function() "
                        "for k = 1, 3 do coroutine.yield(k) end end) "
                        "produced = gen() + gen() + gen() end"),
              "");
    world.press(SDLK_z);
    world.play_level("thread_start(function() local co = coroutine.create(function(a) "
                     "local b = coroutine.yield(a + 1) return b * 2 end) "
                     "local _, x = coroutine.resume(co, 1) local _, y = coroutine.resume(co, 10) "
                     "in_thread = x .. ',' .. y end, '')\n"
                     "coroutine.yield() after_plain_yield = true",
                     3);
    EXPECT_EQ(world.number("produced"), 6);
    EXPECT_EQ(world.text("in_thread"), "2,20");
    // A plain yield suspends the level body with no wait: it is not resumed.
    EXPECT_EQ(world.text("after_plain_yield"), "nil");
    EXPECT_EQ(lua_status(world.host()), LUA_YIELD);
}

// Lua 5.1 cannot resume a coroutine whose main function is a C function
// that yielded; a thread whose body is one of the waits or the standard
// yield must still run its slices (found by the script API fuzzer).
TEST(ScriptSafety, AThreadWhoseBodyIsAWaitRunsItsSlices) {
    CTestWorld world;
    world.play_level("t1 = thread_start(wait_time, '', 3)\n"
                     "t2 = thread_start(coroutine.yield, '', 1, 2)\n"
                     "t3 = thread_start(wait_cond, '', 'false')\n"
                     "thread_start(print, '')\n" +
                         std::string(COUNTING_LEVEL),
                     10);
    EXPECT_EQ(world.text("coroutine.status(t1)"), "dead");
    EXPECT_EQ(world.text("coroutine.status(t2)"), "dead");
    EXPECT_EQ(world.text("coroutine.status(t3)"), "dead");
    EXPECT_EQ(the::level().threads.get_threads().size(), 1u); // the counting one
    expect_still_counting(world, 10);
}

TEST(ScriptSafety, ThreadStartRefusesMoreArgumentsThanAStackHolds) {
    CTestWorld world;
    world.play_level(
        "local many = {} for k = 1, 7990 do many[k] = k end\n"
        "ok, message = pcall(thread_start, function(...) got = select('#', ...) end, '', "
        "unpack(many))\n"
        "local some = {} for k = 1, 200 do some[k] = k end\n"
        "thread_start(function(...) got_some = select('#', ...) + select(200, ...) end, '', "
        "unpack(some))\n" +
            std::string(COUNTING_LEVEL),
        10);
    EXPECT_EQ(world.text("ok"), "false");
    EXPECT_EQ(world.text("message"), "thread_start: too many arguments (7992)");
    EXPECT_EQ(world.text("got"), "nil");
    EXPECT_EQ(world.number("got_some"), 400);
    expect_still_counting(world, 10);
}

// Threads are anchored where no script can reach; AI_table only mirrors
// them, so replacing or breaking it frees nothing and breaks nothing.
TEST(ScriptSafety, AReplacedAiTableFreesNoThread) {
    for (const char* replacement : {"{}", "nil", "5", "setmetatable({}, {__newindex = error})"}) {
        SCOPED_TRACE(replacement);
        CTestWorld world;
        world.play_level("for k = 1, 20 do thread_start(function() wait_time(k) wait_time(3) "
                         "finished = (finished or 0) + 1 end, '') end\n"
                         "AI_table = " +
                             std::string(replacement) +
                             "\n collectgarbage('collect') wait_time(2) collectgarbage('collect')\n"
                             "thread_start(function() wait_time(5) late = true end, '')\n" +
                             COUNTING_LEVEL,
                         40);
        EXPECT_EQ(world.number("finished"), 20);
        EXPECT_EQ(world.text("late"), "true");
        EXPECT_TRUE(the::level().threads.get_threads().size() == 1u); // the counting one
        expect_counted(world, 39, 39);                                // both started in frame 2
    }
    // While it is a table it holds every live thread under its key.
    CTestWorld world;
    world.play_level("AI_table = {} t = thread_start(function() wait_time(100) end, '')\n"
                     "mirrored = AI_table['0x1'] == t",
                     2);
    EXPECT_EQ(world.text("mirrored"), "true");
}

// A loop that never waits is stopped once it has run the instruction budget;
// the game and every other coroutine go on. The budget is lowered for speed.
TEST(ScriptSafety, ALoopThatNeverWaitsIsStopped) {
    struct {
        const char* name;
        const char* setup;
        const char* in_level;
    } cases[] = {
        {"level body", "", "if engine_get_frame() == 1 then end\n"},
        {"thread", "", "thread_start(function() wait_time(2) while true do end end, '')\n"},
        {"callback", "function hero_fire() fired = (fired or 0) + 1 while true do end end", ""},
        {"condition", "function spin() while true do end end",
         "thread_start(function() wait_cond('spin()') cond_ended = engine_get_frame() end, '')\n"},
        {"pcall in a loop", "",
         "thread_start(function() wait_time(2) while true do "
         "pcall(function() while true do end end) end end, '')\n"},
        {"coroutine in a loop", "",
         "thread_start(function() wait_time(2) while true do coroutine.resume("
         "coroutine.create(function() while true do end end)) end end, '')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestWorld world;
        the::script().set_instruction_budget(200000);
        ASSERT_EQ(world.run(c.setup), "");
        world.press(SDLK_z);
        std::string level = c.in_level;
        if (std::string(c.name) == "level body")
            level = "wait_time(3) while true do end";
        else
            level += COUNTING_LEVEL;
        world.play_level(level, 20);
        if (std::string(c.name) == "level body") {
            EXPECT_NE(lua_status(world.host()), LUA_YIELD); // ended by the error
            // Its stack stays as the error left it, and nothing is added.
            const int height = world.host_stack_height();
            world.step(3);
            EXPECT_EQ(world.host_stack_height(), height);
        } else {
            expect_still_counting(world, 20);
        }
    }
    CTestWorld world;
    the::script().set_instruction_budget(200000);
    EXPECT_EQ(world.run("while true do end"),
              "[string \"while true do end\"]:1: ran 200000 instructions without waiting or "
              "returning; stopped");
    // The budget is per slice: work spread over many slices is fine.
    world.play_level(
        "for k = 1, 10 do for i = 1, 30000 do end wait_time(1) end done = engine_get_frame()", 12);
    EXPECT_EQ(world.number("done"), 10);
    EXPECT_EQ(CScript::DEFAULT_INSTRUCTION_BUDGET, 100000000);
}

// Callbacks and conditions run while the level body and the threads are
// suspended; with the instruction hook set, Lua 5.1 would end a protected
// call on a suspended coroutine at its first hook call. They run on a thread
// of their own and so run to their end, however long.
TEST(ScriptSafety, LongCallbacksAndConditionsRunToTheirEnd) {
    CTestWorld world;
    ASSERT_EQ(world.run("function count(n) local x = 0 for i = 1, n do x = x + 1 end return x end "
                        "function hero_fire() fired = count(25000) end "
                        "function long_cond() checked = count(25000) return checked > 0 end"),
              "");
    world.press(SDLK_z);
    world.play_level("thread_start(function() wait_time(1) wait_time_cond(100, 'long_cond()') "
                     "cond_ended = engine_get_frame() end, '')\n"
                     "wait_time(2) wait_cond('long_cond()') body_resumed = engine_get_frame()",
                     5);
    EXPECT_EQ(world.number("fired"), 25000);
    EXPECT_EQ(world.number("checked"), 25000);
    EXPECT_EQ(world.number("cond_ended"), 3);
    EXPECT_EQ(world.number("body_resumed"), 3);
}

// The host looks up callbacks and writes its globals raw: a metatable on the
// globals cannot raise errors outside a protected call.
TEST(ScriptSafety, AMetatableOnTheGlobalsCannotRaiseOutsideAProtectedCall) {
    CTestWorld world;
    ASSERT_EQ(world.run("function hero_fire() rawset(_G, 'fired', true) end "
                        "setmetatable(_G, {__index = function(_, k) error('undefined ' .. k) end, "
                        "__newindex = function(_, k) error('read-only ' .. k) end})"),
              "");
    world.press(SDLK_z);
    world.press(SDLK_LSHIFT);
    world.play_level("rawset(_G, 'body', engine_get_frame()) wait_time(2) rawset(_G, 'body', 2)",
                     5);
    the::script().set_integer("lives", 4); // a new global: no __newindex
    EXPECT_EQ(world.text("rawget(_G, 'fired')"), "true");
    EXPECT_EQ(world.number("rawget(_G, 'body')"), 2);
    EXPECT_EQ(world.number("rawget(_G, 'lives')"), 4);
}

// Every row of the script API is a global function of the level's state,
// and one more argument than it takes raises "Wrong arguments number!".
TEST(ScriptSafety, EveryRowIsAGlobalFunctionThatCountsItsArguments) {
    CTestWorld world;
    world.run("enbullet_create_proto('bullet.png', 0, 0, 1)");
    for (const auto& f : testing_support::script_functions()) {
        EXPECT_EQ(world.text("type(" + f.name + ")"), "function") << f.name;
        if (f.format.empty() || f.waits || f.name == "spritesheet_load")
            continue;
        std::string too_many = f.name + "(";
        for (size_t k = 0; k <= f.format.size(); ++k)
            too_many += k ? ", 1" : "1";
        EXPECT_EQ(world.run(too_many + ")"), "Wrong arguments number!") << f.name;
    }
}

// Numbers a script may pass that no int or float holds: NaN, infinities,
// numbers past 2^31 and 2^53, huge negative ones. Every function takes them
// in every numeric position without undefined behaviour (the sanitizer build
// runs this), and the world goes on.
TEST(ScriptSafety, EveryFunctionTakesHostileNumbers) {
    const char* hostile[] = {"0/0",      "1/0",   "-1/0",   "2^31", "-2^31 - 1", "2^32 + 1",
                             "2^53 + 1", "1e300", "-1e300", "-1",   "3.7",       "-2^63"};
    CTestWorld world;
    world.write_script("level1", COUNTING_LEVEL);
    the::level().threads.init_level(1);
    testing::internal::CaptureStderr(); // the sound functions report the missing box
    ASSERT_EQ(world.run("enbullet_create_proto('bullet.png', 1, 1, 1) "
                        "enbullet_create_proto('bullet.png', 3, 0, 2) "
                        "for k = 1, 3 do local s = sprite_create('bullet.png', LAYER_ENEMY) "
                        "sprite_set_position(s, 100 + k, 100, 0) sprite_start_animation(s, 1, 0) "
                        "enbullet_create(k % 2, 150, 200 + k, 1, 0) end"),
              "");
    // Patterns 0 to 2 for the bulletml_ functions: one that aims, spreads,
    // turns and accelerates by what it is given.
    for (int k = 0; k < 3; ++k)
        world.write_data("p" + std::to_string(k) + ".xml",
                         "<bulletml><action label='top'><repeat><times>3</times><action>"
                         "<fire><direction type='sequence'>$rank*40</direction><bullet><action>"
                         "<changeDirection><direction>0</direction><term>9</term>"
                         "</changeDirection><accel><horizontal>1</horizontal><term>5</term>"
                         "</accel></action></bullet></fire><wait>1</wait></action></repeat>"
                         "</action></bulletml>");
    ASSERT_EQ(world.run("for k = 0, 2 do bulletml_load('p' .. k .. '.xml') end "
                        "bulletml_run_sprite(1, 1, 2)"),
              "");
    for (const auto& f : testing_support::script_functions()) {
        const std::string& name = f.name;
        // engine_restart takes no numbers; game_new, given a difficulty,
        // starts the game afresh, past the level that counts.
        if (f.format.empty() || f.waits || name == "spritesheet_load" || name == "bulletml_load" ||
            name == "game_new")
            continue;
        std::string format = f.format;
        for (size_t position = 0; position <= format.size(); ++position) {
            for (const char* value : hostile) {
                std::string call = name + "(";
                for (size_t k = 0; k < format.size(); ++k) {
                    if (k)
                        call += ", ";
                    if (format[k] == 's')
                        call += name.rfind("sound", 0) == 0 || name == "music_play"
                                    ? "'none.wav'"
                                    : "'bullet.png'";
                    else if (k == position || position == format.size())
                        call += value; // one position, then all at once
                    else
                        call += k == 0 ? "2" : "1";
                }
                call += ")";
                std::string error = world.run(call);
                // The errors a script can cause with a well-formed call: a
                // proto, pattern, stage or setting that does not exist.
                bool expected = error.empty();
                for (const char* refusal : {"incorrect proto", "incorrect pattern",
                                            "there is no stage", "the difficulty is 1, 2 or 3",
                                            "there is no setting", "a trail has 2 to 4096 nodes"})
                    expected = expected || error.find(refusal) != std::string::npos;
                EXPECT_TRUE(expected) << call << ": " << error;
            }
        }
        world.step(2);
    }
    world.run("for _, t in ipairs({0/0, 1/0, -1/0, 2^40}) do thread_start(function(n) "
              "wait_time(n) wait_time_cond(n, 'false') end, '', t) end");
    world.step(30);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lua_status(world.host()), LUA_YIELD);
    EXPECT_GT(world.number("body_frames"), 30);

    // What the clamping means for a script: an identifier past 2^32 names
    // nothing (it no longer wraps round to a small one), and a god mode of
    // minus infinity never runs out.
    ASSERT_EQ(world.run("s = sprite_create('bullet.png', LAYER_ENEMY) sprite_set_alpha(s, 1) "
                        "sprite_set_alpha(2^32 + s, 0.25) engine_god_mode(-1/0)"),
              "");
    world.step(3);
    EXPECT_EQ(the::sprites().get_sprite(static_cast<unsigned>(world.number("s")))->get_alpha(), 1);
    EXPECT_EQ(the::play().god_mode, INT_MIN);
}

// The standard libraries' ways past a script's own values: the registry
// that keeps threads alive, the budget's hook, finalizers and environments
// that the io library trusts, native code, unchecked precompiled chunks.
TEST(ScriptSafety, LibraryFunctionsThatReachPastTheScriptsAreRefused) {
    struct {
        const char* code;
        const char* error;
    } const cases[] = {
        {"for k in pairs(debug.getregistry()) do end", "debug.getregistry is not available"},
        {"debug.sethook()", "debug.sethook is not available"},
        {"debug.setmetatable(io.stdout, {__gc = function() end})",
         "debug.setmetatable is not available"},
        {"debug.getmetatable(io.stdout).__gc = print", "debug.getmetatable is not available"},
        {"debug.getfenv(io.stdout).__close = print", "debug.getfenv is not available"},
        {"debug.setfenv(io.stdout, {})", "debug.setfenv is not available"},
        {"debug.setlocal(1, 1, 0)", "debug.setlocal is not available"},
        {"debug.setupvalue(print, 1, 0)", "debug.setupvalue is not available"},
        {"debug.debug()", "debug.debug is not available"},
        {"require('debug').sethook()", "debug.sethook is not available"},
        {"package.loadlib('libc.so.6', 'abort')()", "native libraries are not available"},
        {"getmetatable(io.stdout).__gc = print", "attempt to index a boolean value"},
        {"io.stdout.__index.__gc = print", "attempt to index field '__index' (a nil value)"},
        {"newproxy(true)", "attempt to call global 'newproxy'"},
    };
    CTestWorld world;
    world.play_level(COUNTING_LEVEL, 2);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        EXPECT_NE(world.run(test.code).find(test.error), std::string::npos) << world.run(test.code);
    }
    // What reads stays, and the game goes on.
    EXPECT_EQ(world.text("type(debug.traceback())"), "string");
    EXPECT_EQ(world.text("debug.getinfo(1, 'S').what"), "main");
    EXPECT_EQ(world.text("io.type(io.stdout)"), "file");
    EXPECT_EQ(world.text("tostring(io.stdout):sub(1, 5)"), "file ");
    EXPECT_EQ(world.text("type(io.stdout.write)"), "function");
    world.run("collectgarbage('collect')");
    world.step(5);
    expect_still_counting(world, 7);
}

TEST(ScriptSafety, ScriptsLoadSourceTextButNoPrecompiledChunk) {
    CTestWorld world(false);
    ASSERT_EQ(
        world.run("local f = io.open('text.lua', 'w') "
                  "f:write('#!/usr/bin/lua\\nlocal a = ...\\nreturn 40 + 2, error2 and error2.x') "
                  "f:close() "
                  "f = io.open('dumped.luc', 'wb') f:write(string.dump(function() end)) f:close() "
                  "f = io.open('module.lua', 'w') f:write('return {answer = 42}') f:close() "
                  "f = io.open('dumped_module.lua', 'wb') f:write(string.dump(function() end)) "
                  "f:close()"),
        "");
    // Source text loads as before, however it comes.
    EXPECT_EQ(world.number("loadstring('return 6 * 7')()"), 42);
    EXPECT_EQ(world.number("select(2, pcall(loadstring('x = nil + 1', 'named')))"
                           ":find('^%[string \"named\"%]:1:')"),
              1);
    EXPECT_EQ(world.number("load(coroutine.wrap(function() coroutine.yield('return 6 ') "
                           "coroutine.yield('* 7') end))()"),
              42);
    EXPECT_EQ(world.number("loadfile('text.lua')()"), 42);
    EXPECT_EQ(world.number("dofile('text.lua')"), 42);
    // The skipped first line still counts: the error is on line 3.
    ASSERT_EQ(world.run("error2 = true"), "");
    EXPECT_EQ(world.text("select(2, pcall(dofile, 'text.lua'))"),
              "text.lua:3: attempt to index global 'error2' (a boolean value)");
    EXPECT_EQ(world.number("require('module').answer"), 42);
    EXPECT_EQ(world.text("select(2, loadfile('missing.lua'))"),
              "cannot open missing.lua: No such file or directory");
    EXPECT_EQ(world.text("select(2, load(function() return {} end))"),
              "reader function must return a string");
    EXPECT_EQ(world.text("select(2, load(function() error('no more', 0) end))"), "no more");
    EXPECT_EQ(world.text("type(load(function() return nil end))"), "function");
    // A file without end is read as Lua reads it, not whole first.
    EXPECT_EQ(world.text("select(2, loadfile('/dev/zero'))"), "/dev/zero:1: unexpected symbol");
    // A precompiled chunk does not load, whichever way it comes.
    const char* const refused = "precompiled chunks cannot be loaded by a script";
    EXPECT_EQ(world.text("select(2, loadstring(string.dump(function() end)))"), refused);
    EXPECT_EQ(world.text("select(2, load(coroutine.wrap(function() "
                         "local dumped = string.dump(function() end) "
                         "coroutine.yield(dumped:sub(1, 1)) coroutine.yield(dumped:sub(2)) end)))"),
              refused);
    EXPECT_EQ(world.text("select(2, loadfile('dumped.luc'))"), refused);
    EXPECT_EQ(world.text("select(2, pcall(dofile, 'dumped.luc'))"), refused);
    EXPECT_NE(world.text("select(2, pcall(require, 'dumped_module'))").find(refused),
              std::string::npos);
}

} // namespace

namespace {

// Lua's memory is capped: at the cap an allocation fails as Lua expects, a
// "not enough memory" error for the script that asked, and the engine's own
// calls into Lua never fail for it.
TEST(ScriptSafety, ARunawayAllocationIsAScriptErrorAndTheGameGoesOn) {
    SOptions options;
    options.lua_memory = 4; // MiB: filled soon, even in a sanitized build
    CTestWorld world(true, {}, options);
    ASSERT_EQ(the::script().get_memory_limit(), std::size_t(4) << 20);
    ASSERT_EQ(world.run("function hero_fire() fired = (fired or 0) + 1 "
                        "local junk = {} for i = 1, 100 do junk[i] = {i} end end"),
              "");
    world.press(SDLK_z);
    world.play_level(
        // A local table: once its thread fails, the memory is garbage. The
        // global that takes the message exists already: storing a new one
        // could need memory there is none of.
        "caught = false\n"
        "thread_start(function() wait_time(2) local ok, e = pcall(function() local t = {} "
        "while true do t[#t + 1] = string.rep('x', 16384) .. #t end end) caught = e end, '')\n"
        // A global one: the memory stays taken, and the next allocations fail.
        "thread_start(function() wait_time(8) hoard = {} while true do "
        "hoard[#hoard + 1] = string.rep('y', 16384) .. #hoard end end, '')\n" +
            std::string(COUNTING_LEVEL),
        6);
    EXPECT_EQ(world.text("caught"), "not enough memory");
    EXPECT_LT(the::script().memory_kib(), 2 * 1024.0); // collected at once
    world.step(14);
    EXPECT_EQ(world.text("type(hoard)"), "table");
    EXPECT_GT(the::script().memory_kib(), 3 * 1024.0);
    EXPECT_GE(the::engine().get_totals().script_errors + the::script().get_error_count(), 1);
    // Threads still count, callbacks still run, new threads still start or
    // fail with a script error: nothing brings the engine down.
    expect_still_counting(world, 20);
    EXPECT_EQ(world.number("fired"), 20);
    world.run("hoard = nil");
    world.step();
    EXPECT_EQ(world.run("thread_start(function() wait_time(1) late = true end, '')"), "");
    world.step(2);
    EXPECT_EQ(world.text("late"), "true");
}

// Threads started at the memory cap: an anchor that finds no memory (the
// tables that keep the threads growing past the room left) is the script's
// "not enough memory", as a wait that files a coroutine of the script's
// is; never the end of the game, and the threads kept before go on.
TEST(ScriptSafety, ThreadsStartedAtTheMemoryCapAreScriptErrors) {
    SOptions options;
    options.lua_memory = 4;
    CTestWorld world(true, {}, options);
    // 2,040 threads: a few more and the tables of threads grow to twice
    // 2,048 entries, more than the 64 KiB pieces of the hoard leave.
    ASSERT_EQ(world.run("for i = 1, 2040 do thread_start(function() while true do "
                        "ticks = (ticks or 0) + 1 wait_time(1) end end, '') end"),
              "");
    ASSERT_EQ(world.run("hoard = {} pcall(function() while true do "
                        "hoard[#hoard + 1] = string.rep('y', 65536) .. #hoard end end)"),
              "");
    const std::string started =
        world.run("for i = 1, 200 do thread_start(function() wait_time(1) end, '') end");
    EXPECT_NE(started.find(": thread_start: not enough memory"), std::string::npos) << started;
    // A coroutine that waits joins the threads, which needs an anchor too.
    world.run("for i = 1, 5000 do hoard[#hoard + 1] = string.rep('z', 1024) .. i end");
    const std::string waited =
        world.run("for i = 1, 200 do coroutine.wrap(function() wait_time(1) end)() end");
    EXPECT_NE(waited.find("not enough memory"), std::string::npos) << waited;
    world.run("hoard = nil collectgarbage()");
    world.step(2);
    EXPECT_GE(world.number("ticks"), 2040 * 2);
    EXPECT_EQ(world.run("thread_start(function() wait_time(1) late = true end, '')"), "");
    world.step(2);
    EXPECT_EQ(world.text("late"), "true");
}

// The budget counts instructions, so a loop around long library calls runs
// few of them; the scripts' time is watched too (at the count hook and at
// large allocations), and the slice that runs past the time limit is
// stopped all the same.
TEST(ScriptSafety, ALoopAroundLongLibraryCallsIsStoppedByTheClock) {
    const char* loops[] = {
        "while true do local s = string.rep('ab', 2e6) end",
        "local s = string.rep('a', 18) while true do s:find(string.rep('a?', 18) .. s) end",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        SOptions options;
        options.debug = true;
        testing::internal::CaptureStderr();
        {
            CTestWorld world(true, {}, options);
            the::script().set_time_limit(0.25);
            world.play_level("thread_start(function() wait_time(2) " + std::string(loop) +
                                 " end, '')\n" + COUNTING_LEVEL,
                             4);
            expect_still_counting(world, 4);
            EXPECT_EQ(the::level().threads.get_threads().size(), 1u); // the counting one
        }
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("script error in thread: [string \"level1\"]:1: ran for more than "
                           "0.25 seconds without waiting or returning; stopped"),
                  std::string::npos)
            << out;
    }
}

// Each callback made a bullet that grazes: the callbacks of one frame
// together share one budget, so a frame whose callbacks run too long ends
// with an error, and the next frame has a full budget again.
TEST(ScriptSafety, TheCallbacksOfAFrameShareOneBudget) {
    CTestWorld world;
    the::script().set_instruction_budget(300000);
    ASSERT_EQ(world.run("sprite_set_scale(hero_sprite(), 0.5) "
                        "p = enbullet_create_proto('bullet.png', 0, 0, 1) grazes = 0 "
                        "function hero_graze() grazes = grazes + 1 "
                        "local x = 0 for i = 1, 40000 do x = x + i end end"),
              "");
    // Ten bullets in the graze ring: ten callbacks of about 120,000
    // instructions each in one frame.
    for (int k = 0; k < 10; ++k)
        ASSERT_EQ(world.run("enbullet_create(p, hero_x() + 12, hero_y() + " + std::to_string(k) +
                            " * 0.1, 0, 0)"),
                  "");
    const long long errors = the::script().get_error_count();
    world.step();
    // A few ran; the one that spent the rest of the budget was stopped and
    // the others were not run, each counted as an error.
    const int ran = static_cast<int>(world.number("grazes"));
    EXPECT_GE(ran, 2);
    EXPECT_LT(ran, 10);
    EXPECT_EQ(the::script().get_error_count() - errors, 10 - ran + 1);
    // A frame with two grazes runs both.
    ASSERT_EQ(world.run("grazes = 0 enbullet_create(p, hero_x() - 12, hero_y(), 0, 0) "
                        "enbullet_create(p, hero_x(), hero_y() + 12, 0, 0)"),
              "");
    world.step();
    EXPECT_EQ(world.number("grazes"), 2);
}

// The level body runs on the host's own state; a VM error in it must not
// lower its stack under the locals that its threads' closures still read,
// or a collection would clear them.
TEST(ScriptSafety, AFailedLevelBodyKeepsItsLocalsForItsThreads) {
    CTestWorld world;
    world.play_level("local x = 7\n"
                     "seen = {}\n"
                     "thread_start(function() while true do collectgarbage() "
                     "seen[#seen + 1] = tostring(x) wait_time(1) end end, '')\n"
                     "no_such_function()\n",
                     8);
    EXPECT_NE(lua_status(world.host()), LUA_YIELD);
    EXPECT_EQ(world.text("table.concat(seen, ' ')"), "7 7 7 7 7 7 7 7");
}

} // namespace
