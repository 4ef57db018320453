// The workbench in the engine: time control under --debug runs whole world
// steps (none while paused, one on F7, one in two or four passes slowed
// down, four fast), and marks the scripts make reach the report with their
// step, told under --debug.
#include "engine/engine.h"
#include "session/options.h"
#include "support/world_fixture.h"
#include "workbench/debug_overlay.h"
#include "workbench/time_control.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::CTestWorld;

TEST(Workbench, TimeControlRunsWholeStepsAsItsKeysSay) {
    struct SCase {
        const char* what;
        std::vector<SDLKey> keys; // pressed before the passes
        int passes;
        int steps; // world steps those passes run
    };
    const SCase cases[] = {
        {"normal speed", {}, 8, 8},
        {"paused", {SDLK_F6}, 8, 0},
        {"paused, one step asked", {SDLK_F6, SDLK_F7}, 8, 1},
        {"paused and resumed", {SDLK_F6, SDLK_F6}, 8, 8},
        {"F7 while running does nothing", {SDLK_F7}, 8, 8},
        {"half speed", {SDLK_F8}, 8, 4},
        {"quarter speed", {SDLK_F8, SDLK_F8}, 8, 2},
        {"round to normal again", {SDLK_F8, SDLK_F8, SDLK_F8}, 8, 8},
        {"fast", {SDLK_F9}, 8, 32},
        {"fast, then slow", {SDLK_F9, SDLK_F8}, 8, 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTimeControl control;
        for (SDLKey key : c.keys)
            EXPECT_TRUE(control.take_key(key));
        int steps = 0;
        for (int k = 0; k < c.passes; ++k)
            steps += control.steps_this_pass();
        EXPECT_EQ(steps, c.steps);
    }
    CTimeControl control;
    EXPECT_FALSE(control.take_key(SDLK_F5)); // the restart stays the engine's
    EXPECT_EQ(control.label(), "");
    control.take_key(SDLK_F6);
    EXPECT_EQ(control.label(), "PAUSED  F7 STEPS");
}

// The keys work only with --debug: a player's F6 is an ordinary key.
TEST(Workbench, TheTimeControlKeysAreTheEnginesOnlyWithDebug) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "--debug" : "no --debug");
        SOptions options;
        options.debug = debug;
        CTestWorld world(true, {}, options);
        world.play_level("wait_time(1000)", 1);
        const long long before = the::engine().get_totals().frames;
        world.press(SDLK_F6);
        world.step(5);
        EXPECT_EQ(the::engine().get_totals().frames - before, debug ? 0 : 5);
        world.press(SDLK_F7);
        world.step(3);
        EXPECT_EQ(the::engine().get_totals().frames - before, debug ? 1 : 8);
    }
}

TEST(Workbench, MarksReachTheReportWithTheirStep) {
    SOptions options;
    options.debug = true;
    testing::internal::CaptureStderr();
    std::string report, refused;
    {
        CTestWorld world(true, {}, options);
        world.play_level("engine_mark('wave1') wait_time(4) engine_mark('boss-2.a') "
                         "engine_mark('wave1') wait_time(2) engine_mark('boss-2.a') "
                         "wait_time(100)",
                         8);
        for (const char* name : {"9", "boss 3", "-5", "1e3", "2.5"})
            refused += world.run(std::string("engine_mark('") + name + "')") + "\n";
        report = the::engine().report();
    }
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("\"marks\": [[1, \"wave1\"], [4, \"boss-2.a\"]]"), std::string::npos)
        << report;
    EXPECT_NE(out.find("mark: wave1 at step 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("mark: boss-2.a at step 4\n"), std::string::npos) << out;
    // A name made again keeps the step it was first made in.
    EXPECT_EQ(out.find("mark: boss-2.a at step 6"), std::string::npos) << out;
    // A name that --skip-to could not tell from a step, or could not take.
    EXPECT_NE(refused.find("engine_mark: a mark's name is 1 to 64 letters, digits, _, - and . (not "
                           "a number), not \"9\""),
              std::string::npos)
        << refused;
    for (const char* name : {"boss 3", "-5", "1e3", "2.5"})
        EXPECT_NE(refused.find(std::string("not \"") + name + "\""), std::string::npos) << refused;
}

TEST(Workbench, ShortPlacesNameTheScriptAndLine) {
    EXPECT_EQ(short_place("[string \"level1\"]:45:"), "level1:45");
    EXPECT_EQ(short_place("[string \"hero\"]:7:"), "hero:7");
    EXPECT_EQ(short_place("other.lua:3:"), "other.lua:3");
    EXPECT_EQ(short_place(""), "");
}

// The field's banner under --debug, the overlay off: the count of script
// errors and the last one with its step, mark, script and line (chunk
// names made short); a count alone when nothing was kept of it; nothing
// without --debug, with the overlay shown (it lists them itself) or before
// the first error.
TEST(Workbench, TheBannerSaysTheErrorCountAndTheLastOneWithItsPlace) {
    EXPECT_EQ(error_summary(1, ""), "1 error");
    EXPECT_EQ(error_summary(3, "[step 7] [string \"hero\"]:2: boom"),
              "3 errors | step 7 | hero:2: boom");
    EXPECT_EQ(error_summary(2, "level1:9: no moment"), "2 errors | level1:9: no moment");
    const struct {
        bool debug, overlay;
        const char* banner;
    } cases[] = {
        {true, false, "1 error | step 6, mark wave2 | level1:2: boom"},
        {true, true, ""},
        {false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.debug ? "--debug" : "no --debug") +
                     (c.overlay ? ", the overlay on" : ""));
        SOptions options;
        options.debug = c.debug;
        options.overlay = c.overlay;
        testing::internal::CaptureStderr();
        CTestWorld world(true, {}, options);
        world.play_level("engine_mark('wave1')\n"
                         "thread_start(function() wait_time(5) error('boom') end, '')\n"
                         "wait_time(2) engine_mark('wave2') wait_time(1000)",
                         4);
        EXPECT_EQ(the::world().workbench.banner(the::level()), "");
        world.step(4);
        EXPECT_EQ(the::world().workbench.banner(the::level()), c.banner);
        testing::internal::GetCapturedStderr();
    }
}

} // namespace
