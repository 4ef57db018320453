// The script host's diagnostics: with --debug every script error is told
// with where and how it happened; without it, scripts stay silent.
#include "base/log.h"
#include "engine/engine.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;

TEST(Workbench, DebugReportsScriptErrorsWithWhereAndHow) {
    SOptions debug;
    debug.debug = true;
    testing::internal::CaptureStderr();
    {
        CTestWorld world(true,
                         {{"hero", "function hero_fire() enbullet_create(1, 2) end\n"
                                   "log('hero loaded')"}},
                         debug);
        world.press(SDLK_z);
        world.play_level("function helper()\n"
                         "    undefined_function()\n"
                         "end\n"
                         "thread_start(function() wait_time(1) sprite_set_alpha('x', 1) end, '')\n"
                         "thread_start(function() wait_time_cond(1000, 'nothing <') end, '')\n"
                         "pcall(wait_time, 1)\n"
                         "sound_create('nowhere.wav')\n"
                         "wait_time(3)\n"
                         "helper()\n",
                         6);
        world.write_script("broken", "x = = 1");
        the::script().run_script("broken");
        the::script().run_script("absent");
    }
    std::string out = testing::internal::GetCapturedStderr();
    const char* expected[] = {
        "hero loaded\n",
        // Chunks are named after their script, as Lua shows such names.
        "script error in level body: [string \"level1\"]:2: attempt to call global "
        "'undefined_function' (a nil value)\nstack traceback:\n\t[string \"level1\"]:2: in "
        "function 'helper'\n\t[string \"level1\"]:9: in main chunk\n",
        "script error in callback hero_fire: Wrong arguments number! (enbullet_create takes 5 "
        "arguments (proto, x, y, speed, angle), got 2)\nstack traceback:\n\t[C]: in function "
        "'enbullet_create'\n"
        "\t[string \"hero\"]:1: in function <[string \"hero\"]:1>\n",
        "happened 3 times in a row)\n", // the callback, between other errors
        "script error in thread: [string \"level1\"]:4: bad argument #1 to 'sprite_set_alpha' "
        "(number expected, got string) (argument 1 of sprite_set_alpha (sprite) must be a number)",
        "script error in condition \"nothing <\" (waited on at [string \"level1\"]:5:; it counts "
        "as true, so the wait ends): [string \"return (nothing <)\"]:1: unexpected "
        "symbol near ')'\n[step 3] script error", // told once, though it fails every frame
        "sound_create: vexal/nowhere.wav is neither in vexal/ nor in vexal.dat\n",
        "script error in loading script broken: [string \"broken\"]:1: unexpected symbol near "
        "'='\n",
        "script absent: vexal/absent.luc is neither in vexal/ nor in vexal.dat; it runs as "
        "nothing\n",
    };
    for (const char* text : expected)
        EXPECT_NE(out.find(text), std::string::npos) << "missing:\n" << text << "\n---\n" << out;
}

// An argument error names the argument that Lua complains about, and only
// an error about that call gets the explanation; a run of the same error
// that lasts to the end is counted too.
TEST(Workbench, DebugExplainsOnlyTheArgumentErrorItSaw) {
    SOptions debug;
    debug.debug = true;
    testing::internal::CaptureStderr();
    {
        CTestWorld world(true, {}, debug);
        world.press(SDLK_z);
        world.play_level(
            "thread_start(function() sprite_set_position(0, 'x', 'y', 0) end, '')\n"
            "thread_start(function() pcall(sprite_set_alpha, 'x', 1) string.rep() end, '')\n"
            "function hero_fire() engine_god_mode() end\n"
            "wait_time(100)",
            5); // the callback fails in frames 2 to 5
    }
    std::string out = testing::internal::GetCapturedStderr();
    const char* expected[] = {
        "bad argument #2 to 'sprite_set_position' (number expected, got string) (argument 2 "
        "of sprite_set_position (x) must be a number)\n",
        "bad argument #1 to 'rep' (string expected, got no value)\nstack traceback:",
        "Wrong arguments number! (engine_god_mode takes 1 argument (frames), got 0)",
        "(the error above happened 4 times in a row)\n",
    };
    for (const char* text : expected)
        EXPECT_NE(out.find(text), std::string::npos) << "missing:\n" << text << "\n---\n" << out;
    EXPECT_EQ(out.find("argument 1 of sprite_set_alpha"), std::string::npos) << out;
}

TEST(Workbench, WithoutDebugScriptsStaySilent) {
    testing::internal::CaptureStderr();
    {
        CTestWorld world(true, {{"hero", "function hero_fire() enbullet_create(1, 2) end "
                                         "log('hero loaded')"}});
        world.press(SDLK_z);
        // One error arises in a thread and one in the level body, besides those of the callback
        // and the script that is not there.
        world.play_level("thread_start(function() wait_time(1) error('x') end, '') undefined()", 4);
        the::script().run_script("absent");
    }
    // The comparison is with the whole output, so even the script's own log line must not appear.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Every message a script can cause names the script's place with --debug;
// without it the messages stay as they were.
TEST(Workbench, DebugMessagesNameTheScriptsPlace) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "plain");
        SOptions options;
        options.debug = debug;
        testing::internal::CaptureStderr();
        {
            CTestWorld world(true, {{"hero", "x = 1\nparticle_set_colour(1, 1, 1, 1)"}}, options);
            world.play_level("sound_create('nowhere.wav')\n"
                             "coroutine.yield()\n"
                             "never = true\n",
                             3);
            EXPECT_EQ(world.text("never"), "nil");
        }
        std::string out = testing::internal::GetCapturedStderr();
        const std::string ignored = "particle_set_colour: the game has not started yet; call "
                                    "ignored\n";
        if (debug) {
            for (std::string text :
                 {"[string \"hero\"]:2: " + ignored,
                  std::string("[string \"level1\"]:1: sound_create: vexal/nowhere.wav is neither "
                              "in vexal/ nor in vexal.dat\n"),
                  std::string("[string \"level1\"]:2: coroutine.yield in the level body waits "
                              "for nothing: the level body will not resume\n")})
                EXPECT_NE(out.find(text), std::string::npos) << "missing:\n"
                                                             << text << "\n---\n"
                                                             << out;
        } else {
            // The message first, after the moment, and no place anywhere
            // (the sound box's own two lines about the sound follow).
            EXPECT_EQ(out.rfind("[start-up] " + ignored, 0), 0u) << out;
            EXPECT_EQ(out.find("[string"), std::string::npos) << out;
        }
    }
}

// What scripts put in the --debug log cannot drive the terminal: control
// bytes (line ends and tabs of a message or traceback excepted) and bytes
// that are not UTF-8 are spelt \xHH; valid UTF-8 stays.
TEST(Workbench, TheDebugLogSpellsOutControlBytesAndBytesThatAreNotUtf8) {
    SOptions debug;
    debug.debug = true;
    testing::internal::CaptureStderr();
    {
        CTestWorld world(true, {}, debug);
        world.play_level("log('a\\27[2Jb\\r\\nc\\t\\195\\169')\n"
                         "enbullet_create_proto('\\255\\254\\n', 0, 0, 1)\n"
                         "sound_create('\\27]0;x\\7.wav')\n"
                         "error('\\155fake')\n",
                         2);
    }
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("a\\x1B[2Jb\\x0D\nc\t\xC3\xA9\n"), std::string::npos) << out;
    EXPECT_NE(out.find("the sheet \"\\xFF\\xFE\n\" is not loaded"), std::string::npos) << out;
    EXPECT_NE(out.find("vexal/\\x1B]0;x\\x07.wav is neither"), std::string::npos) << out;
    EXPECT_NE(out.find("\\x9Bfake"), std::string::npos) << out;
    for (char control : {'\x1B', '\x07', '\r'})
        EXPECT_EQ(out.find(control), std::string::npos) << int(control);
}

// A sheet never loaded is fatal, also inside a pcall; its line names the
// step, and with --debug the script's place. The game's loop takes the error
// from the pass (tests/fatal_error_test.cpp).
TEST(Workbench, AnUnknownSheetIsFatalAndNamesTheScriptsPlaceWithDebug) {
    struct SCase {
        bool debug;
        const char* level;
        const char* line;
    };
    const SCase cases[] = {
        {true, "local a = 1\nsprite_create('enemy.png', LAYER_ENEMY)",
         "[step 1] [string \"level1\"]:2: could not find enemy.png! Did you load it properly?"},
        {true,
         "p = enbullet_create_proto('enemy.png', 0, 0, 1)\n"
         "enbullet_create_hero(p, 1, 1, 1, 0)",
         "[step 1] [string \"level1\"]:2: could not find enemy.png! Did you load it properly?"},
        {false, "sprite_create('enemy.png', LAYER_ENEMY)",
         "[step 1] could not find enemy.png! Did you load it properly?"},
        {false, "pcall(sprite_create, 'enemy.png', LAYER_ENEMY)",
         "[step 1] could not find enemy.png! Did you load it properly?"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.level);
        SOptions options;
        options.debug = c.debug;
        CTestWorld world(true, {}, options);
        testing::internal::CaptureStderr();
        std::string message = "(none)";
        try {
            world.play_level(c.level, 1);
        } catch (const game::CFatalError& error) {
            message = error.what();
        }
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, c.line);
        // The fatal line is the last; nothing of the scripts follows it
        // (without --debug, nothing comes before it either).
        const std::string line = std::string(c.line) + "\n";
        ASSERT_GE(written.size(), line.size());
        EXPECT_EQ(written.substr(written.size() - line.size()), line);
        if (!c.debug) {
            EXPECT_EQ(written, line);
        }
        EXPECT_EQ(the::script().get_error_count(), 0);
    }
}

} // namespace

namespace {

// Mistakes a script gets through without an error (or with one that did
// not say enough) are told under --debug with the line that made them, and
// the ones the game carries on past are counted as warnings for the report.
TEST(Workbench, SilentMistakesAreToldWithTheirLine) {
    struct SCase {
        const char* what;
        const char* level;
        const char* told;
        int warnings;
    };
    const SCase cases[] = {
        {"a thread without its kill condition", "local function enemy() end\nthread_start(enemy)\n",
         "warning: [string \"level1\"]:2: thread_start started no thread: it takes the thread's "
         "function and a kill condition (\"\" for none), not (function)\n",
         1},
        {"a number for the kill condition (the condition left out)",
         "local p = enbullet_create_proto('bullet.png', 0, 0, 1)\n"
         "thread_start(function() wait_time(9) end, p, 10)\n",
         "warning: [string \"level1\"]:2: thread_start started no thread: it takes the thread's "
         "function and a kill condition (\"\" for none), not (function, number, number)\n",
         1},
        {"a trail of one node",
         "local p = enbullet_create_proto('bullet.png', 0, 0, 1)\n"
         "enlaser_create_curving(p, 10, 10, 1, 0, 1, 4)\n",
         "[string \"level1\"]:2: enlaser_create_curving: a trail has 2 to 4096 nodes, not 1\n", 0},
        {"a trail of 100000 nodes",
         "local p = enbullet_create_proto('bullet.png', 0, 0, 1)\n"
         "enlaser_create_curving(p, 10, 10, 1, 0, 100000, 4)\n",
         "a trail has 2 to 4096 nodes, not 100000\n", 0},
        {"a prototype on a sheet never loaded",
         "\nlocal p = enbullet_create_proto('bulet.png', 0, 0, 1)\n",
         "warning: [string \"level1\"]:2: enbullet_create_proto: the sheet \"bulet.png\" is not "
         "loaded (spritesheet_load it before a bullet of this prototype is made)\n",
         1},
        {"a prototype that is none",
         "enbullet_create_proto('bullet.png', 0, 0, 1)\nenbullet_create(7, 1, 1, 0, 0)\n",
         "[string \"level1\"]:2: incorrect proto (enbullet_create was given prototype 7; the "
         "prototypes are 0 to 0)\n",
         0},
        {"a prototype before any", "enbullet_proto_set_blend(0, 1)\n",
         "incorrect proto (enbullet_proto_set_blend was given prototype 0; no prototype is made "
         "yet)\n",
         0},
        {"a wait whose condition raises", "local boss\n\nwait_cond('boss.life < 1')\nlog('on')\n",
         "script error in condition \"boss.life < 1\" (waited on at [string \"level1\"]:3:; it "
         "counts as true, so the level body's wait ends)",
         1},
        {"a kill condition that raises", "thread_start(function() wait_time(9) end, 'boss.dead')\n",
         "(waited on at [string \"level1\"]:1:; it counts as true, so thread_start starts no "
         "thread)",
         1},
        {"a thread's kill condition that raises later",
         "ok = {}\nthread_start(function()\n    wait_time(9)\nend, 'ok.dead')\nok = nil\n",
         "(waited on at [string \"level1\"]:3:; it counts as true, so the thread is killed)", 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SOptions debug;
        debug.debug = true;
        testing::internal::CaptureStderr();
        long long warnings = -1;
        std::vector<std::string> lines;
        {
            CTestWorld world(true, {{"init", "spritesheet_load('bullet.png')"}}, debug);
            world.play_level(c.level, 3);
            warnings = the::script().get_warning_count();
            lines = the::script().get_warnings();
        }
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(c.told), std::string::npos) << out;
        EXPECT_EQ(warnings, c.warnings);
        // The report keeps each warning once, after its place.
        if (c.warnings > 0) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("[string \"level1\"]:", 0), 0u) << lines[0];
        }
    }
}

// Every line a script causes on standard error starts with the world step
// under way and the last mark made (one made during the step from then on),
// with --debug and without; before the first step, "[start-up]".
TEST(Workbench, TheLinesAScriptCausesSayTheStepAndTheLastMark) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "plain");
        SOptions options;
        options.debug = debug;
        testing::internal::CaptureStderr();
        {
            CTestWorld world(true, {{"hero", "particle_set_colour(1, 1, 1, 1)"}}, options);
            world.play_level("wait_time(1)\nengine_mark('wave1')\nwait_time(1)\n"
                             "bulletml_load('none.xml')\nengine_mark('boss')\nerror('boom')\n",
                             4);
        }
        const std::string out = testing::internal::GetCapturedStderr();
        std::vector<std::string> expected = {
            std::string("[start-up] ") + (debug ? "[string \"hero\"]:1: " : "") +
                "particle_set_colour: the game has not started yet; call ignored\n",
            "[step 2, mark wave1] warning: [string \"level1\"]:4: bulletml_load: none.xml: could "
            "not open the file; its pattern fires nothing\n"};
        if (debug)
            expected.push_back(
                "[step 2, mark boss] script error in level body: [string \"level1\"]:6: boom\n");
        for (const std::string& text : expected)
            EXPECT_NE(out.find(text), std::string::npos) << "missing:\n"
                                                         << text << "\n---\n"
                                                         << out;
        if (!debug) {
            EXPECT_EQ(out.find("boom"), std::string::npos) << out;
        }
    }
}

// An error or a warning from inside a helper (code of another chunk than
// the level's, the hero script's) names the level's line first, where the
// author mends it; one raised at the level's own line, and one with no
// level code on the stack, stay as they are.
TEST(Workbench, AMistakeInsideAHelperNamesTheLevelsLineFirst) {
    SOptions debug;
    debug.debug = true;
    testing::internal::CaptureStderr();
    {
        CTestWorld world(true,
                         {{"hero", "function shoot(p, x, y)\n"
                                   "    return enbullet_create(p, x, y, 1, 0)\n"
                                   "end\n"
                                   "function deep(p) return shoot(p, 1, 1) end\n"
                                   "function checked(v)\n"
                                   "    if not v then error('no value given', 2) end\n"
                                   "end\n"
                                   "function start(f) return thread_start(f) end\n"
                                   "function hero_fire() shoot(nil, 1, 1) end\n"}},
                         debug);
        world.press(SDLK_z);
        world.play_level("local P = {orb = enbullet_create_proto('bullet.png', 0, 0, 1)}\n"
                         "thread_start(function() wait_time(1)\n"
                         "    shoot(P.orbb, 1, 1)\n"
                         "end, '')\n"
                         "thread_start(function() wait_time(1)\n"
                         "    deep(P.orbb)\n"
                         "end, '')\n"
                         "thread_start(function() wait_time(1)\n"
                         "    shoot(7, 1, 1)\n"
                         "end, '')\n"
                         "start(function() end)\n"
                         "wait_time(2)\n"
                         "checked(nil)\n",
                         3);
    }
    const std::string out = testing::internal::GetCapturedStderr();
    const char* expected[] = {
        "script error in thread: [string \"level1\"]:3 (in [string \"hero\"]:2): bad argument #1 "
        "to 'enbullet_create' (number expected, got nil)",
        "script error in thread: [string \"level1\"]:6 (in [string \"hero\"]:2): bad argument #1 "
        "to 'enbullet_create' (number expected, got nil)",
        "script error in thread: [string \"level1\"]:9 (in [string \"hero\"]:2): incorrect proto "
        "(enbullet_create was given prototype 7; the prototypes are 0 to 0)\n",
        "warning: [string \"level1\"]:11 (in [string \"hero\"]:8): thread_start started no "
        "thread",
        "script error in level body: [string \"level1\"]:13: no value given\n",
        "script error in callback hero_fire: [string \"hero\"]:2: bad argument #1 to "
        "'enbullet_create'",
    };
    for (const char* text : expected)
        EXPECT_NE(out.find(text), std::string::npos) << "missing:\n" << text << "\n---\n" << out;
}

} // namespace
