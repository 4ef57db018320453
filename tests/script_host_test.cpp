// The script host: its globals, loading script files (size limit, empty and
// missing files, precompiled chunks), calling callbacks, the argument
// checker, and reading and writing globals from the host's side.
#include "bind/bind.h"
#include "bind/script_api.h"
#include "gameplay/enemy_bullet_manager.h"
#include "graphics/sprite.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using testing_support::CTestWorld;

// 1024 * 1024 bytes. A file of exactly this size still loads; one byte more is refused.
const size_t LIMIT = 1048576;

TEST(ScriptHost, DefinesTheTenConstantsAndAnEmptyThreadTable) {
    CTestWorld world(false);
    // What a script sees: the field's size, and a sprite put on a layer by
    // its constant is drawn with that layer (the engine's own numbering).
    EXPECT_EQ(world.number("GAME_FIELD_WIDTH"), 384);
    EXPECT_EQ(world.number("GAME_FIELD_HEIGHT"), 448);
    const struct {
        const char* name;
        Layer layer;
    } layers[] = {{"LAYER_BACKGROUND", LAYER_BACKGROUND},
                  {"LAYER_ENEMY_BULLET", LAYER_ENEMY_BULLET},
                  {"LAYER_ENEMY", LAYER_ENEMY},
                  {"LAYER_HERO_BULLET", LAYER_HERO_BULLET},
                  {"LAYER_HERO", LAYER_HERO},
                  {"LAYER_EMBLEM", LAYER_EMBLEM}};
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        ASSERT_EQ(world.run(std::string("s = sprite_create('bullet.png', ") + layer.name + ")"),
                  "");
        EXPECT_EQ(the::sprites().get_sprite(static_cast<unsigned>(world.number("s")))->get_layer(),
                  layer.layer);
    }
    EXPECT_EQ(world.text("CONTROL_BULLET .. CONTROL_SPRITE"), "01");
    EXPECT_EQ(world.text("type(AI_table)"), "table");
    EXPECT_EQ(world.text("next(AI_table)"), "nil");
    EXPECT_EQ(world.text("type(enbullet_create)"), "function");
    EXPECT_EQ(world.text("type(thread_start)"), "function");
    EXPECT_EQ(world.host_stack_height(), 0);
}

// Precompiles a chunk that stores a long string in the global `loaded`,
// padded so that the whole file has exactly `size` bytes.
std::string precompiled_chunk(lua_State* state, size_t size) {
    // Compiles the assignment without running it and returns its bytecode. The writer appends
    // because lua_dump hands over the chunk in several pieces, and its 0 tells Lua to carry on.
    auto dump = [state](size_t length) {
        std::string source = "loaded = '" + std::string(length, 'x') + "'";
        EXPECT_EQ(luaL_loadbuffer(state, source.data(), source.size(), "padded"), 0);
        std::string bytes;
        lua_dump(
            state,
            [](lua_State*, const void* p, size_t n, void* out) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
                return 0;
            },
            &bytes);
        // lua_dump leaves the compiled function on the stack. It has to go, since the tests check
        // that the host's stack is empty.
        lua_pop(state, 1);
        return bytes;
    };
    // Everything in the file except the string has a fixed size, so one trial gives it. If 100
    // characters made 300 bytes, the overhead would be 200, and a file of 1048576 bytes would need
    // 1048376 characters.
    size_t overhead = dump(100).size() - 100;
    std::string bytes = dump(size - overhead);
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

TEST(ScriptHost, ReadsAtMostOneMebibyteOfAScriptFile) {
    CTestWorld world(false);
    // Source text of exactly the limit, with its last statement at the end.
    std::string tail = "\nsource_whole = true";
    std::string source = "--" + std::string(LIMIT - 2 - tail.size(), '-') + tail;
    ASSERT_EQ(source.size(), LIMIT);
    world.write_script("big_source", source);
    EXPECT_EQ(the::script().run_script("big_source"), 0);
    EXPECT_EQ(world.text("source_whole"), "true");

    world.write_script("fits", precompiled_chunk(world.host(), LIMIT));
    EXPECT_EQ(the::script().run_script("fits"), 0);
    EXPECT_GT(world.number("#loaded"), LIMIT - 1000);
    world.run("loaded = nil");

    testing::internal::CaptureStderr();
    world.write_script("too_big", precompiled_chunk(world.host(), LIMIT + 1));
    EXPECT_NE(the::script().run_script("too_big"), 0);
    EXPECT_EQ(world.text("loaded"), "nil");
    EXPECT_EQ(world.host_stack_height(), 0);
    // Source past the limit does not run its first half either, and the
    // refusal is said even without --debug.
    world.write_script("long_source", "first_half = true\n--" + std::string(LIMIT, '-'));
    EXPECT_NE(the::script().run_script("long_source"), 0);
    EXPECT_EQ(world.text("first_half"), "nil");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "[start-up] script too_big: vexal/too_big.luc is larger than 1048576 bytes; it is not "
        "loaded\n"
        "[start-up] script long_source: vexal/long_source.luc is larger than 1048576 bytes; "
        "it is not loaded\n");
}

TEST(ScriptHost, EmptyAndMissingFilesRunAsNothing) {
    CTestWorld world(false);
    world.write_script("empty", "");
    testing::internal::CaptureStderr();
    // Zero means success: an empty file and a missing one are both accepted, and neither prints
    // anything.
    EXPECT_EQ(the::script().run_script("empty"), 0);
    EXPECT_EQ(the::script().run_script("missing"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(world.host_stack_height(), 0);

    // A missing level starts as a body that ends at once. (It replaces the
    // level 1 that starting the game left pending.)
    world.start();
    EXPECT_EQ(the::level().threads.init_level(7), 0);
    // init_level does not run the level. It leaves the body as a function on the host's stack,
    // where the following steps start it and use it up.
    EXPECT_EQ(world.host_stack_height(), 1);
    EXPECT_EQ(lua_type(world.host(), -1), LUA_TFUNCTION);
    world.step(2);
    EXPECT_EQ(world.host_stack_height(), 0);
    EXPECT_EQ(lua_status(world.host()), 0);
}

TEST(ScriptHost, ALevelThatDoesNotLoadDoesNothingAndLeavesTheHostUsable) {
    CTestWorld world;
    world.write_script("level1", "ran = true  this is not lua");
    // A chunk is compiled as a whole before any of it runs, so the valid assignment at its start
    // has no effect either.
    EXPECT_NE(the::level().threads.init_level(1), 0);
    EXPECT_EQ(world.host_stack_height(), 1); // the loader's message
    // The level counts as pending even though it failed to load. The steps below have to clear
    // both that state and the message on the stack.
    EXPECT_TRUE(the::level().threads.is_level_pending());
    world.step(3);
    EXPECT_EQ(world.text("ran"), "nil");
    EXPECT_EQ(world.host_stack_height(), 0);
    EXPECT_EQ(world.run("after = 1"), "");
    EXPECT_EQ(world.number("after"), 1);
}

TEST(ScriptHost, RunFunctionCallsOnlyFunctionsAndSwallowsTheirErrors) {
    CTestWorld world(false);
    // hero_die adds its 100 before it raises, so each round adds 1 + 100 and the total tells which
    // of the two functions ran. Fifty rounds give 5050.
    ASSERT_EQ(world.run("calls = 0 function hero_focus() calls = calls + 1 end "
                        "hero_fire = 5 "
                        "function hero_die() calls = calls + 100 error('boom') end"),
              "");
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 50; ++frame) {
        the::script().run_function("hero_focus");
        the::script().run_function("hero_fire");  // a number: nothing
        the::script().run_function("hero_graze"); // undefined: nothing
        the::script().run_function("hero_die");   // fails every time
        // Checked in each round and fatal, so a leaked stack slot is reported in the frame where
        // it first appears.
        ASSERT_EQ(world.host_stack_height(), 0) << "frame " << frame;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(world.number("calls"), 50 * 101);
    EXPECT_EQ(world.number("hero_fire"), 5);
}

TEST(ScriptHost, ALevelStartsAfterCallbacksThatDoNothing) {
    CTestWorld world;
    world.write_script("level1", "started = engine_get_frame()");
    the::level().threads.init_level(1);
    // None of these callbacks is defined. The pending level body waits on top of the host's stack,
    // so a value left there by a failed lookup would be taken for it.
    for (const char* name : {"hero_focus_begin", "hero_focus", "hero_focus_end", "hero_fire_begin",
                             "hero_fire", "hero_fire_end", "hero_graze", "hero_die"})
        the::script().run_function(name);
    world.step();
    EXPECT_EQ(world.number("started"), 1);
}

// The checker, seen through a probe row registered for the test.
struct SProbe {
    int i = 0;
    float f = 0;
    std::string s_copy;
    // Stays at -1 when the parser raises, because the error leaves probe_ifs before the
    // assignment. That is how a refused call is recognised.
    int count = -1;
} probe;

void probe_ifs(bind::CCall& call) {
    probe.count = call.argument_count();
    probe.i = call.integer(0);
    probe.f = call.number(1);
    probe.s_copy = call.text(2);
}

const bind::SScriptFunction PROBE = {
    "probe",
    probe_ifs,
    {{"i", bind::ARGUMENT_INTEGER}, {"f", bind::ARGUMENT_NUMBER}, {"s", bind::ARGUMENT_STRING}},
    false,
    "",
    ""};

TEST(ScriptHost, ArgumentCheckerCountsConvertsAndRaises) {
    CTestWorld world(false);
    bind::SBoundFunction bound{&the::level().bindings, &PROBE, 3, 3};
    lua_pushlightuserdata(world.host(), &bound);
    lua_pushcclosure(world.host(), bind::trampoline, 1);
    lua_setglobal(world.host(), "probe");
    struct {
        const char* call;
        const char* error; // empty: accepted
        int i;
        float f;
        const char* s;
    } cases[] = {
        {"probe(3, 2.5, 'x')", "", 3, 2.5f, "x"},
        {"probe('7', '0.25', 12)", "", 7, 0.25f, "12"}, // numeric strings, a number as text
        {"probe(2.9, 1e40, 'a')", "", 2, std::numeric_limits<float>::infinity(), "a"},
        {"probe(-1, -0.1, '')", "", -1, -0.1f, ""},
        {"probe(1, 2)", "Wrong arguments number!", 0, 0, nullptr},
        {"probe(1, 2, 'x', 4)", "Wrong arguments number!", 0, 0, nullptr},
        {"probe()", "Wrong arguments number!", 0, 0, nullptr},
        {"probe(1, 2, nil)", "bad argument #3 to 'probe' (string expected, got nil)", 0, 0,
         nullptr},
        {"probe(1, 'abc', 'x')", "bad argument #2 to 'probe' (number expected, got string)", 0, 0,
         nullptr},
        {"probe({}, 1, 'x')", "bad argument #1 to 'probe' (number expected, got table)", 0, 0,
         nullptr},
    };
    for (const auto& c : cases) {
        probe = SProbe{};
        std::string error = world.run(c.call);
        // The library's bad-argument errors say where the script called.
        if (std::string(c.error).rfind("bad argument", 0) == 0)
            EXPECT_EQ(error, "[string \"" + std::string(c.call) + "\"]:1: " + c.error);
        else
            EXPECT_EQ(error, c.error) << c.call;
        if (*c.error) {
            EXPECT_EQ(probe.count, -1) << c.call << ": the function must not go on";
            continue;
        }
        EXPECT_EQ(probe.count, 3) << c.call;
        EXPECT_EQ(probe.i, c.i) << c.call;
        EXPECT_FLOAT_EQ(probe.f, c.f) << c.call;
        EXPECT_EQ(probe.s_copy, c.s) << c.call;
    }
    EXPECT_EQ(world.host_stack_height(), 0);
}

TEST(ScriptHost, AScriptFunctionWithTheWrongArgumentsDoesNothing) {
    CTestWorld world;
    world.run("enbullet_create_proto('bullet.png', 0, 0, 1)");
    // "iffff": four or six arguments are refused before anything is made.
    EXPECT_EQ(world.run("enbullet_create(0, 192, 400, 2)"), "Wrong arguments number!");
    EXPECT_EQ(world.run("enbullet_create(0, 192, 400, 2, 0, 0)"), "Wrong arguments number!");
    EXPECT_EQ(world.run("enbullet_create(0, 192, 'high', 2, 0)"),
              "[string \"enbullet_create(0, 192, 'high', 2, 0)\"]:1: "
              "bad argument #3 to 'enbullet_create' (number expected, got string)");
    EXPECT_EQ(the::bullets().count(), 0u);
    EXPECT_EQ(the::sprites().count(), 1u); // the hero's sprite only
    EXPECT_EQ(world.run("id = enbullet_create(0, 192, '400', 2, -90)"), "");
    ASSERT_NE(the::bullets().get_bullet(1), nullptr);
    EXPECT_EQ(the::bullets().get_bullet(1)->y, 400);
}

// The engine sets "graze" and "lives" from its side: raw, so a metatable
// on the globals sees nothing, and without touching the host's stack.
TEST(ScriptHost, GlobalsFromTheHostsSide) {
    CTestWorld world(false);
    // __newindex runs only for keys the table lacks. `seen` is created before the metatable is
    // set, so counting does not trigger it again, while an ordinary write of the new names below
    // would.
    ASSERT_EQ(world.run("seen = 0 setmetatable(_G, {__newindex = function(t, k, v) "
                        "seen = seen + 1 rawset(t, k, v) end})"),
              "");
    the::script().set_integer("lives", 3);
    the::script().set_integer("graze", -7);
    EXPECT_EQ(world.number("lives"), 3);
    EXPECT_EQ(world.number("graze"), -7);
    EXPECT_EQ(world.number("seen"), 0);
    EXPECT_EQ(world.host_stack_height(), 0);
}

} // namespace
