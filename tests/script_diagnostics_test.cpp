// The script host's diagnostics: with --debug every script error is told
// with where and how it happened; without it, scripts stay silent.
#include "engine/engine.h"
#include "engine/report.h"
#include "gameplay/enemy_bullet_manager.h"
#include "gameplay/hero.h"
#include "graphics/sprite_manager.h"
#include "script/script.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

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
        "script error in condition \"nothing <\": [string \"return (nothing <)\"]:1: unexpected "
        "symbol near ')'\nscript error", // told once, though it fails every frame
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
        world.play_level("thread_start(function() wait_time(1) error('x') end, '') undefined()", 4);
        the::script().run_script("absent");
    }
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
            // The unchanged message first, and no place anywhere (the
            // sound box's own two lines about the sound follow).
            EXPECT_EQ(out.rfind(ignored, 0), 0u) << out;
            EXPECT_EQ(out.find("[string"), std::string::npos) << out;
        }
    }
}

TEST(WorkbenchDeathTest, AnUnknownSheetNamesTheScriptsPlaceWithDebug) {
    SOptions options;
    options.debug = true;
    EXPECT_EXIT(
        {
            CTestWorld world(true, {}, options);
            world.play_level("local a = 1\nsprite_create('enemy.png', LAYER_ENEMY)", 1);
        },
        testing::ExitedWithCode(1),
        "\\[string \"level1\"\\]:2: could not find enemy.png! Did you load it properly\\?\n");
    EXPECT_EXIT(
        {
            CTestWorld world(true, {}, options);
            world.play_level("p = enbullet_create_proto('enemy.png', 0, 0, 1)\n"
                             "enbullet_create_hero(p, 1, 1, 1, 0)",
                             1);
        },
        testing::ExitedWithCode(1),
        "\\[string \"level1\"\\]:2: could not find enemy.png! Did you load it properly\\?\n");
    EXPECT_EXIT(
        {
            CTestWorld world;
            world.play_level("sprite_create('enemy.png', LAYER_ENEMY)", 1);
        },
        testing::ExitedWithCode(1), "^could not find enemy.png! Did you load it properly\\?\n$");
}

} // namespace
