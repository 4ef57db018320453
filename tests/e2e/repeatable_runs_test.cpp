// The real binary keeps its promises to authors: a recording made in a
// window replays headless to the same state under any memory layout (the
// shipped level and a level whose threads all act in the same frames); a run
// ended by a signal writes its report and recording, and one killed
// outright leaves a recording that replays; a script that takes all the
// memory it can is stopped and the game goes on.
#include "input/recording.h"
#include "support/busy_level.h"
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

const std::string BUILD_DIR = VEXAL_BUILD_DIR;

#if defined(__SANITIZE_ADDRESS__)
const bool SANITIZED = true;
#else
const bool SANITIZED = false;
#endif

// Plays in a window with real keys for about eight seconds, recording, then
// replays the recording headless under every layout: every report has the
// window's digest, and so has every 60th step.
void expect_one_run(const CTempDir& dir) {
    {
        CGameProcess game(dir.path(), {},
                          {"--frames", "480", "--record", "run.rec", "--report", "window.json",
                           "--hash-every", "60"});
        ASSERT_TRUE(game.find_window());
        game.key_down("z");
        for (int sweep = 0; sweep < 6 && game.running(); ++sweep) {
            const char* direction = sweep % 2 ? "Left" : "Right";
            if (sweep == 3)
                game.key_down("Shift_L");
            game.key_down(direction);
            std::this_thread::sleep_for(milliseconds(600));
            game.key_up(direction);
        }
        game.key_up("Shift_L");
        game.key_up("z");
        // A sanitized build in a window runs far slower than 60 frames/s.
        EXPECT_EQ(game.wait_exit(std::chrono::seconds(180)), 0);
    }
    const std::string window = read_text(dir.file("window.json"));
    ASSERT_EQ(report_field(window, "frames"), "480");
    const std::string trail = report_array(window, "hash_trail");
    ASSERT_NE(trail, "(missing)");
    for (const char* layout : LAYOUTS) {
        SCOPED_TRACE(layout);
        SHeadlessRun replay =
            run_headless(dir.path(), layout, "--headless --replay run.rec --hash-every 60");
        ASSERT_EQ(replay.status, 0) << replay.errors;
        EXPECT_EQ(report_field(replay.report, "state_hash"), report_field(window, "state_hash"));
        EXPECT_EQ(report_array(replay.report, "hash_trail"), trail);
        for (const char* key : {"frames", "grazes", "hits", "peak_bullets", "script_errors"})
            EXPECT_EQ(report_field(replay.report, key), report_field(window, key)) << key;
    }
}

} // namespace

TEST(RepeatableRuns, TheShippedLevelPlayedInAWindowReplaysHeadlessUnderAnyLayout) {
    ASSERT_TRUE(VEXAL_DATA_BUILT) << "the data set is not built (VEXAL_DATA is OFF)";
    ASSERT_TRUE(fs::exists(BUILD_DIR + "/vexal.dat")) << "build the data set first";
    CTempDir dir;
    fs::copy_file(BUILD_DIR + "/vexal.dat", dir.file("vexal.dat"));
    expect_one_run(dir);
}

TEST(RepeatableRuns, ALevelWhoseThreadsActInTheSameFramesReplaysUnderAnyLayout) {
    CTempDir dir;
    CDataSet data;
    data.set_sheet("bullet.png", make_solid_image(40, 40, 255, 200, 100), "10x10;\n0 5 1 5;\n");
    data.set_script("level1", BUSY_LEVEL);
    data.set("busy.xml", BUSY_PATTERN);
    data.write_directory(dir.path());
    expect_one_run(dir);
}

// SIGINT and SIGTERM end the run as Escape would, with the report (marked
// interrupted) and the recording written, and the exit status of a process
// ended by that signal. SIGKILL leaves a recording that replays.
TEST(RepeatableRuns, ARunEndedBySignalKeepsItsReportAndRecording) {
    CTempDir dir;
    CDataSet data;
    data.set_sheet("bullet.png", make_solid_image(40, 40, 255, 200, 100), "10x10;\n0 5 1 5;\n");
    data.set_script("level1", BUSY_LEVEL);
    data.set("busy.xml", BUSY_PATTERN);
    data.write_directory(dir.path());
    struct {
        const char* name;
        int signal;
        bool headless;
        int status;
    } cases[] = {
        {"SIGINT headless", SIGINT, true, 130},
        {"SIGTERM in a window", SIGTERM, false, 143},
        {"SIGKILL headless", SIGKILL, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir.file("run.rec"));
        fs::remove(dir.file("ended.json"));
        std::vector<std::string> arguments = {"--frames", "100000000", "--record",
                                              "run.rec",  "--report",  "ended.json"};
        if (c.headless)
            arguments.insert(arguments.begin(), "--headless");
        CGameProcess game(dir.path(), {}, arguments);
        if (!c.headless) {
            ASSERT_TRUE(game.find_window());
        }
        // Until some steps are on disk (a header, then 11 bytes a step).
        ASSERT_TRUE(wait_until([&] {
            return fs::exists(dir.file("run.rec")) &&
                   fs::file_size(dir.file("run.rec")) > RECORDING_HEADER_SIZE + 11 * 100;
        }));
        ::kill(game.pid(), c.signal);
        EXPECT_EQ(game.wait_exit(), c.status);
        const auto steps = (fs::file_size(dir.file("run.rec")) - RECORDING_HEADER_SIZE) / 11;
        SHeadlessRun replay = run_headless(dir.path(), "", "--headless --replay run.rec");
        ASSERT_EQ(replay.status, 0) << replay.errors;
        EXPECT_EQ(report_field(replay.report, "frames"), std::to_string(steps));
        if (c.signal == SIGKILL) {
            EXPECT_FALSE(fs::exists(dir.file("ended.json")));
            continue;
        }
        const std::string ended = read_text(dir.file("ended.json"));
        EXPECT_EQ(report_field(ended, "interrupted"), "true");
        EXPECT_NE(ended.find("\"end\": \"interrupted\", \"screen\": \"PLAYING\""),
                  std::string::npos)
            << ended;
        EXPECT_EQ(report_field(ended, "frames"), std::to_string(steps));
        EXPECT_EQ(report_field(replay.report, "state_hash"), report_field(ended, "state_hash"));
        EXPECT_EQ(report_field(replay.report, "interrupted"), "false");
    }
}

// Lua's memory has a cap below what the process may take: a script that
// grows a table without end (by 64 MiB a frame, to get there soon) gets
// "not enough memory", and the game plays on to its last frame and reports.
TEST(RepeatableRuns, ARunawayAllocationIsStoppedUnderAnAddressSpaceLimit) {
    CTempDir dir;
    CDataSet data;
    // AddressSanitizer reserves far more address space than any limit
    // allows; there the cap alone is tried, lowered, with strings small
    // enough that building one stays far inside a frame's time limit even
    // in that slow build on a busy machine.
    const std::string size = SANITIZED ? "2 ^ 20" : "2 ^ 26";
    data.set_script("level1", R"(
thread_start(function()
    local hoard = {}
    while true do hoard[#hoard + 1] = string.rep("x", )" +
                                  size + R"() .. #hoard wait_time(1) end
end, "")
thread_start(function() while true do counted = (counted or 0) + 1 wait_time(1) end end, "")
wait_time(100)
local f = io.open("counted.txt", "w") f:write(counted) f:close()
)");
    data.write_directory(dir.path());
    const std::string prefix = SANITIZED ? "" : "ulimit -v 6291456 &&";
    const std::string cap = SANITIZED ? " --lua-memory 16" : "";
    std::string command = "cd '" + dir.path() + "' && " + prefix + " env -u DISPLAY '" +
                          VEXAL_BINARY + "' --headless --frames 120 --debug --report r.json" + cap +
                          " 2> err.txt; echo $?";
    EXPECT_EQ(run_command(command), "0\n");
    const std::string report = read_text(dir.file("r.json"));
    EXPECT_EQ(report_field(report, "frames"), "120");
    EXPECT_EQ(report_field(report, "script_errors"), "1") << read_text(dir.file("err.txt"));
    EXPECT_EQ(read_text(dir.file("counted.txt")), "100");
    EXPECT_NE(read_text(dir.file("err.txt")).find("not enough memory"), std::string::npos)
        << read_text(dir.file("err.txt"));
}
