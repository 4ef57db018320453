// One fatal path: a fatal error raised anywhere, inside a Lua call too
// (a pcall must not swallow it), ends the run through the main loop with
// status 1, its line written once as it always was, the report holding the
// message and the recording written, so that a replay ends the same way.
#include "engine/world.h"
#include "input/recording.h"
#include "session/options.h"
#include "support/data_set.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <string>

using namespace testing_support;

namespace {

const char* const MISSING = "could not find nosuch.png! Did you load it properly?";

// What a headless run of the data set in dir did.
struct SRun {
    int status = -1;
    std::string written, report;
    // Whether a script ran on past the fatal error: its global "after".
    bool after = false;
};

SRun run_world(const CTempDir& dir, const std::string& recording, bool replay) {
    CWorkingDirectory cwd(dir.path());
    SOptions options;
    options.headless = true;
    options.seeded = true;
    options.seed = 5;
    options.frames = 200;
    options.report = dir.file("run.json");
    (replay ? options.replay : options.record) = dir.file(recording);
    SRun run;
    testing::internal::CaptureStderr();
    {
        CWorld world(options);
        run.status = world.run();
        lua_State* host = world.level->script.get_state();
        lua_getglobal(host, "after");
        run.after = lua_toboolean(host, -1) != 0;
        lua_pop(host, 1);
    }
    run.written = testing::internal::GetCapturedStderr();
    run.report = read_text(dir.file("run.json"));
    return run;
}

TEST(FatalError, EndsTheRunThroughTheLoopWithTheReportAndTheRecording) {
    struct SCase {
        const char* where;
        const char* level;
        bool ui = true; // the data set has the panel's image
        const char* message = MISSING;
        const char* frames; // in the report: the steps that ended
    };
    const SCase cases[] = {
        {"the level body", "wait_time(3) sprite_create('nosuch.png', LAYER_ENEMY)", true, MISSING,
         "2"},
        {"a pcall in the level body",
         "wait_time(3) pcall(sprite_create, 'nosuch.png', LAYER_ENEMY) "
         "after = true engine_mark('after') wait_time(1)",
         true, MISSING, "2"},
        {"a pcall around a pcall",
         "wait_time(3) for k = 1, 3 do pcall(pcall, sprite_create, 'nosuch.png', LAYER_ENEMY) end "
         "after = true engine_mark('after')",
         true, MISSING, "2"},
        {"a thread's first slice, which thread_start runs inside a pcall",
         "wait_time(3) pcall(thread_start, function() sprite_create('nosuch.png', LAYER_ENEMY) "
         "end, '') after = true engine_mark('after')",
         true, MISSING, "2"},
        {"a wait's condition, which a script error only makes hold",
         "wait_cond(\"engine_get_frame() > 3 and sprite_create('nosuch.png', LAYER_ENEMY)\") "
         "after = true engine_mark('after')",
         true, MISSING, "3"},
        {"a callback the engine runs",
         "bomb_set_stock(2) function hero_bomb() sprite_create('nosuch.png', LAYER_ENEMY) end "
         "wait_time(3) bomb_fire() wait_time(5)",
         true, MISSING, "3"},
        {"the engine's own start-up, outside any script (no panel image)", "wait_time(3)", false,
         nullptr, "0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.where);
        CTempDir dir;
        CDataSet data;
        data.set_script("level1", c.level);
        if (!c.ui)
            data.remove("ui.png");
        data.write_directory(dir.path());
        const SRun run = run_world(dir, "run.vxr", false);
        EXPECT_EQ(run.status, 1);
        // A line a script causes names the step under way.
        std::string message =
            c.message ? "[step " + std::to_string(std::stoi(c.frames) + 1) + "] " + c.message : "";
        if (!c.message) {
            // The loader's line, whatever SDL_image says of the file.
            ASSERT_EQ(run.written.rfind("SDL could not load vexal/ui.png: ", 0), 0u) << run.written;
            message = run.written.substr(0, run.written.size() - 1);
        }
        // The line once, and nothing after it: no script error, no mark.
        EXPECT_EQ(run.written, message + "\n");
        EXPECT_EQ(report_field(run.report, "fatal"), "\"" + message + "\"");
        EXPECT_EQ(report_field(run.report, "frames"), c.frames);
        EXPECT_EQ(report_field(run.report, "script_errors"), "0");
        EXPECT_EQ(report_array(run.report, "marks"), "[]");
        EXPECT_FALSE(run.after);
        // The recording holds the step that failed, and its replay ends
        // the same way at the same place.
        CInputReplay recorded;
        std::string error;
        ASSERT_TRUE(recorded.open(dir.file("run.vxr"), error)) << error;
        EXPECT_EQ(recorded.steps(), std::stoul(c.frames) + (c.ui ? 1 : 0));
        const SRun replay = run_world(dir, "run.vxr", true);
        EXPECT_EQ(replay.status, 1);
        EXPECT_EQ(replay.written, message + "\n");
        EXPECT_EQ(report_field(replay.report, "frames"), c.frames);
        EXPECT_EQ(report_field(replay.report, "state_hash"),
                  report_field(run.report, "state_hash"));
    }
}

} // namespace
