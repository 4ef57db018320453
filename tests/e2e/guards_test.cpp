// The real binary's guards keep the promise of one run per seed and input:
// a stopped process trips no time guard, a slice stopped by the budget ends
// at the same instruction in every run, Lua's collector runs at the same
// moments whatever the address layout, and a slice that the time guard
// stopped (which depends on the machine) is stopped at the same place when
// its recording is replayed.
#include "input/recording.h"
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Writes a data set of the bullet sheet and the level.
void write_level(const CTempDir& dir, const std::string& level) {
    CDataSet data;
    data.set_sheet("bullet.png", make_solid_image(40, 40, 255, 200, 100), "10x10;\n0 5 1 5;\n");
    data.set_script("level1", "spritesheet_load(\"bullet.png\")\n" + level);
    data.write_directory(dir.path());
}

// Every layout gives the same digest (and the same count of the time
// guard's stops) for the run.
void expect_one_digest(const CTempDir& dir, const std::string& arguments) {
    std::set<std::string> digests;
    for (const char* layout : LAYOUTS)
        for (int again = 0; again < 2; ++again) {
            SHeadlessRun run = run_headless(dir.path(), layout, arguments);
            ASSERT_EQ(run.status, 0) << run.errors;
            digests.insert(report_field(run.report, "state_hash"));
        }
    EXPECT_EQ(digests.size(), 1u);
}

} // namespace

// The time guard measures the processor time of the main thread: a game
// stopped for four seconds (SIGSTOP, as Ctrl-Z or a debugger would) in the
// middle of a level whose every frame computes for a while loses nothing.
TEST(Guards, AStoppedGameTripsNoTimeGuard) {
    CTempDir dir;
    write_level(dir, "thread_start(function() while true do local x = 0 "
                     "for i = 1, 200000 do x = x + i end wait_time(1) end end, '')\n"
                     "while true do local x = 0 for i = 1, 200000 do x = x + i end "
                     "frames = (frames or 0) + 1 wait_time(1) end");
    CGameProcess game(dir.path(), {},
                      {"--headless", "--frames", "100000000", "--report", "run.json", "--debug"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(game.running()) << game.error_output();
    ::kill(game.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ::kill(game.pid(), SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
    const std::string report = read_text(dir.file("run.json"));
    EXPECT_EQ(report_field(report, "script_errors"), "0") << game.error_output();
    EXPECT_EQ(report_field(report, "time_stops"), "0");
    EXPECT_EQ(report_field(report, "threads"), "1");
    EXPECT_EQ(game.error_output(), "");
}

// A thread that draws numbers until the instruction budget stops it: the
// count hook never runs past the budget and no hook interval follows the
// clock, so every run ends the thread at the same draw.
TEST(Guards, ABudgetStoppedThreadGivesOneRunPerSeed) {
    CTempDir dir;
    write_level(dir,
                "local p = enbullet_create_proto('bullet.png', 0, 0, 1)\n"
                "thread_start(function() wait_time(3) while true do math.random() end end, '')\n"
                "wait_time(5) for k = 1, 20 do enbullet_create(p, 192, 300, math.random(), "
                "math.random(0, 359)) wait_time(1) end");
    expect_one_digest(dir, "--headless --frames 60 --seed 7");
}

// A weak-valued cache (the collector decides what it still holds) beside
// sixty waiting threads: the collector must run at the same moments in
// every run, whatever the addresses, and the recording of a run replays to
// its digest.
TEST(Guards, AWeakCacheAndSixtyThreadsGiveOneRunUnderAnyLayout) {
    CTempDir dir;
    write_level(dir, R"(
local p = enbullet_create_proto("bullet.png", 0, 0, 1)
local cache = setmetatable({}, {__mode = "v"})
misses = 0
for k = 1, 60 do
    thread_start(function()
        while true do
            local key = "shape" .. math.random(1, 400)
            if not cache[key] then cache[key] = {k, key} misses = misses + 1 end
            wait_time(k % 4 + 1)
        end
    end, "")
end
while true do
    wait_time(2)
    enbullet_create(p, misses % 384, 440, 1, -90)
    enbullet_create(p, math.floor(collectgarbage("count")) % 384, 440, 1, -90)
end
)");
    expect_one_digest(dir, "--headless --frames 400 --seed 3");
    SHeadlessRun recorded =
        run_headless(dir.path(), "", "--headless --frames 400 --seed 3 --record run.rec");
    ASSERT_EQ(recorded.status, 0) << recorded.errors;
    SHeadlessRun replay = run_headless(dir.path(), LAYOUTS[3], "--headless --replay run.rec");
    ASSERT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(report_field(replay.report, "state_hash"),
              report_field(recorded.report, "state_hash"));
}

// Where the time guard stops a slice depends on the machine; the recording
// keeps the place, and the replay stops the slice there, so its digest is
// the run's although the loop's count before the stop differs from run to
// run; a recording made while replaying keeps the place too.
TEST(Guards, ARunWhoseThreadTheTimeGuardStoppedReplaysToItsDigest) {
    CTempDir dir;
    write_level(dir, R"(
local p = enbullet_create_proto("bullet.png", 0, 0, 1)
built = 0
thread_start(function()
    wait_time(2)
    while true do local s = string.rep("ab", 1e5) built = built + 1 end
end, "")
wait_time(4)
for k = 1, 30 do enbullet_create(p, built % 384, 400, 1, -90 - built % 60) wait_time(1) end
)");
    std::set<std::string> digests;
    for (int run = 0; run < 3; ++run) {
        const std::string name = "run" + std::to_string(run) + ".rec";
        SHeadlessRun recorded = run_headless(
            dir.path(), "", "--headless --frames 60 --seed 1 --time-limit 0.2 --record " + name);
        ASSERT_EQ(recorded.status, 0) << recorded.errors;
        EXPECT_EQ(report_field(recorded.report, "time_stops"), "1");
        EXPECT_EQ(report_field(recorded.report, "script_errors"), "1");
        digests.insert(report_field(recorded.report, "state_hash"));
        for (const char* layout : {LAYOUTS[0], LAYOUTS[2]}) {
            SHeadlessRun replay = run_headless(dir.path(), layout, "--headless --replay " + name);
            ASSERT_EQ(replay.status, 0) << replay.errors;
            EXPECT_EQ(report_field(replay.report, "state_hash"),
                      report_field(recorded.report, "state_hash"));
            EXPECT_EQ(report_field(replay.report, "time_stops"), "1");
        }
    }
    // The runs themselves stopped the loop at different counts (otherwise
    // this test would show nothing).
    EXPECT_GT(digests.size(), 1u);
    // A replay recorded anew keeps the stops it made, so the new recording
    // replays to the same digest too.
    SHeadlessRun first = run_headless(dir.path(), "", "--headless --replay run0.rec");
    SHeadlessRun again =
        run_headless(dir.path(), "", "--headless --replay run0.rec --record again.rec");
    ASSERT_EQ(again.status, 0) << again.errors;
    SHeadlessRun replay = run_headless(dir.path(), "", "--headless --replay again.rec");
    ASSERT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(report_field(replay.report, "state_hash"), report_field(first.report, "state_hash"));
    EXPECT_EQ(report_field(replay.report, "time_stops"), "1");
    EXPECT_EQ(replay.errors, "");
}

// A replay run past its recording's end (--frames asks for more) where
// the stage then ends: headless, nobody can answer the end screen, and the
// run ends there as one that is not replaying does.
TEST(Guards, AReplayRunPastItsEndEndsAtAStillScreen) {
    CTempDir dir;
    write_level(dir, "wait_time(30) game_end(0, 5) while true do wait_time(1) end");
    SHeadlessRun recorded =
        run_headless(dir.path(), "", "--headless --frames 10 --record short.vxr");
    ASSERT_EQ(recorded.status, 0) << recorded.errors;
    SHeadlessRun played = run_headless(dir.path(), "", "--headless --frames 100000");
    ASSERT_EQ(played.status, 0) << played.errors;
    const std::string ended_at = report_field(played.report, "frames");
    ASSERT_LT(std::stoi(ended_at), 100);
    SHeadlessRun replay =
        run_headless(dir.path(), "timeout 20", "--headless --replay short.vxr --frames 100000");
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(report_field(replay.report, "frames"), ended_at);
}

// No open waits: a FIFO given as the recording to replay is refused at
// once with its name, as is one to record into.
TEST(Guards, AFifoIsRefusedAtOnce) {
    CTempDir dir;
    write_level(dir, "wait_time(10)");
    ASSERT_EQ(mkfifo(dir.file("x.vxr").c_str(), 0600), 0);
    SHeadlessRun replay = run_headless(dir.path(), "timeout 20", "--headless --replay x.vxr");
    EXPECT_EQ(replay.status, 1);
    EXPECT_NE(replay.errors.find("x.vxr is not a regular file"), std::string::npos)
        << replay.errors;
    EXPECT_NE(report_field(replay.report, "fatal"), "(missing)");
    SHeadlessRun record = run_headless(dir.path(), "timeout 20", "--headless --record x.vxr");
    EXPECT_EQ(record.status, 1);
    EXPECT_NE(record.errors.find("x.vxr is not a regular file: it is not written over"),
              std::string::npos)
        << record.errors;
}

// Started with standard error closed, the game's diagnostics cannot land in
// the recording (which would otherwise take descriptor 2); with standard
// error a pipe whose reader has gone, the game plays on instead of dying of
// SIGPIPE, and writes its report and recording.
TEST(Guards, TheStandardStreamsCannotSpoilARun) {
    CTempDir dir;
    write_level(dir, "os.execute('sleep 0.3')\n"
                     "while true do log('frame ' .. engine_get_frame()) no_such_function() "
                     "wait_time(1) end");
    const std::string game = "cd '" + dir.path() + "' && env -u DISPLAY SDL_AUDIODRIVER=nosuch '" +
                             VEXAL_BINARY + "' --headless --debug --frames 200 --seed 2 ";
    EXPECT_EQ(run_command(game + "--record closed.rec --report closed.json 2>&-; echo $?"), "0\n");
    EXPECT_EQ(run_command("(" + game +
                          "--record piped.rec --report piped.json 2>&1 >/dev/null; "
                          "echo $? > status.txt) | head -c 0; cat '" +
                          dir.file("status.txt") + "'"),
              "0\n");
    for (const char* name : {"closed", "piped"}) {
        SCOPED_TRACE(name);
        const std::string run = read_text(dir.file(std::string(name) + ".json"));
        EXPECT_EQ(report_field(run, "frames"), "200");
        SHeadlessRun replay =
            run_headless(dir.path(), "", std::string("--headless --replay ") + name + ".rec");
        ASSERT_EQ(replay.status, 0) << replay.errors;
        EXPECT_EQ(report_field(replay.report, "frames"), "200");
        EXPECT_EQ(report_field(replay.report, "state_hash"), report_field(run, "state_hash"));
    }
}

// A fatal error ends the run with status 1, its line written as it always
// was and nothing after it, but still writes the report, with the message,
// and a recording that replays to the same end: raised in a script
// function (a prototype on a sheet that was never loaded, fatal at the
// first bullet; a sprite of a sheet the data set lacks, inside a pcall that
// must not swallow it), or outside any script (no panel image).
TEST(Guards, AFatalErrorStillWritesTheReportAndTheRecording) {
    struct SCase {
        const char* what;
        const char* level;
        bool panel;
        const char* line; // nullptr: the image loader's
        const char* frames;
    };
    const SCase cases[] = {
        {"a bullet's sheet",
         "local p = enbullet_create_proto('bulet.png', 0, 0, 1)\n"
         "wait_time(30) enbullet_create(p, 192, 300, 1, -90)",
         true, "[step 30] could not find bulet.png! Did you load it properly?", "29"},
        {"a sprite's sheet, inside a pcall",
         "wait_time(30) pcall(sprite_create, 'nosuch.png', LAYER_ENEMY)\n"
         "io.open('after.txt', 'w'):close()",
         true, "[step 30] could not find nosuch.png! Did you load it properly?", "29"},
        {"the panel's image", "wait_time(30)", false, nullptr, "0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        CDataSet data;
        data.set_script("level1", c.level);
        if (!c.panel)
            data.remove("ui.png");
        data.write_directory(dir.path());
        SHeadlessRun run = run_headless(dir.path(), "", "--headless --record run.rec");
        EXPECT_EQ(run.status, 1);
        const std::string line = c.line ? c.line : run.errors.substr(0, run.errors.find('\n'));
        if (!c.line) {
            EXPECT_EQ(line.rfind("SDL could not load vexal/ui.png: ", 0), 0u) << run.errors;
        }
        EXPECT_EQ(run.errors, line + "\n");
        EXPECT_EQ(report_field(run.report, "fatal"), "\"" + line + "\"");
        // The step that failed never ended.
        EXPECT_EQ(report_field(run.report, "frames"), c.frames);
        EXPECT_FALSE(fs::exists(dir.file("after.txt")));
        ASSERT_TRUE(fs::exists(dir.file("run.rec")));
        SHeadlessRun replay = run_headless(dir.path(), "", "--headless --replay run.rec");
        EXPECT_EQ(replay.status, 1);
        EXPECT_EQ(replay.errors, line + "\n");
        EXPECT_EQ(report_field(replay.report, "frames"), c.frames);
        EXPECT_EQ(report_field(replay.report, "state_hash"),
                  report_field(run.report, "state_hash"));
    }
}

// A recording whose time-guard stop was changed by one instruction, so that
// its slice never meets it: the slice still runs under the clock and is
// stopped, the replay says once that it has parted from its recording (on
// standard error and in the report's warnings), and SIGTERM still ends
// such a replay with its report. A stop that turned the clock off ran the
// loop for ever.
TEST(Guards, AReplayedStopThatNeverMatchesLeavesTheClockOn) {
    CTempDir dir;
    write_level(dir, "thread_start(function() wait_time(2) "
                     "for i = 1, 1e12 do local s = string.rep('ab', 1e4) end end, '')\n"
                     "while true do wait_time(1) end");
    SHeadlessRun recorded =
        run_headless(dir.path(), "timeout -k 1 20",
                     "--headless --frames 30 --seed 1 --time-limit 0.2 --record run.rec");
    ASSERT_EQ(recorded.status, 0) << recorded.errors;
    ASSERT_EQ(report_field(recorded.report, "time_stops"), "1");
    const std::string recording = read_text(dir.file("run.rec"));
    const std::string parted = "the replay has parted from its recording at frame 3";
    for (int change : {1, -1}) {
        SCOPED_TRACE(change);
        // Past the header, records of 11 bytes; a stop in a step is kind 1
        // (bits 5 to 7 of its last byte), its instruction count at 4..7.
        std::string doctored = recording;
        int stops = 0;
        for (size_t at = RECORDING_HEADER_SIZE; at + 11 <= doctored.size(); at += 11) {
            if ((static_cast<unsigned char>(doctored[at + 10]) >> 5) != 1)
                continue;
            std::uint32_t count = 0;
            std::memcpy(&count, doctored.data() + at + 4, 4);
            count += static_cast<std::uint32_t>(change);
            std::memcpy(&doctored[at + 4], &count, 4);
            ++stops;
        }
        ASSERT_EQ(stops, 1);
        {
            std::ofstream out(dir.file("doctored.rec"), std::ios::binary);
            out << doctored;
        }
        SHeadlessRun replay = run_headless(dir.path(), "timeout -k 1 20",
                                           "--headless --replay doctored.rec --time-limit 0.2");
        ASSERT_EQ(replay.status, 0) << replay.errors;
        EXPECT_EQ(report_field(replay.report, "frames"), "30");
        EXPECT_EQ(report_field(replay.report, "time_stops"), "1");
        EXPECT_EQ(report_field(replay.report, "warnings"), "1");
        EXPECT_NE(report_array(replay.report, "warning_lines").find(parted), std::string::npos)
            << replay.report;
        const size_t told = replay.errors.find("warning: " + parted);
        EXPECT_NE(told, std::string::npos) << replay.errors;
        EXPECT_EQ(replay.errors.find("warning: the replay has parted", told + 1), std::string::npos)
            << replay.errors;
    }
    // Under the default limit the loop runs three seconds before its stop;
    // the signal ends the replay once the slice is stopped.
    CGameProcess game(dir.path(), {},
                      {"--headless", "--replay", "doctored.rec", "--report", "signalled.json"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait_exit(std::chrono::seconds(15)), 128 + SIGTERM) << game.error_output();
    const std::string report = read_text(dir.file("signalled.json"));
    EXPECT_NE(report_array(report, "warning_lines").find(parted), std::string::npos) << report;
}
