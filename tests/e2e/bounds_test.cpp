// The real binary's memory stays bounded whatever a level asks of the
// engine outside Lua's cap, and its report stays small and decodes as
// UTF-8 JSON whatever names the level used. Peak resident memory is what
// the kernel says of the ended process (wait4).
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/strict_json.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

struct SMeasuredRun {
    int status = -1;
    long peak_kib = 0; // resident
};

// Runs the binary headless in directory with arguments and waits for it.
SMeasuredRun run_measured(const std::string& directory, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = {const_cast<char*>(VEXAL_BINARY)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        unsetenv("DISPLAY");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CONFIG_HOME", (directory + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (directory + "/share").c_str(), 1);
        if (const char* preload = std::getenv("VEXAL_TEST_GAME_PRELOAD"))
            setenv("LD_PRELOAD", preload, 1);
        if (!freopen("err.txt", "w", stderr))
            _exit(126);
        execv(VEXAL_BINARY, argv.data());
        _exit(127);
    }
    SMeasuredRun run;
    int raw = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &raw, 0, &usage) == child) {
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.peak_kib = usage.ru_maxrss;
    }
    return run;
}

void write_level(const CTempDir& dir, const std::string& level) {
    CDataSet data;
    data.set_script("level1", level);
    data.write_directory(dir.path());
}

} // namespace

// A level that marks a million times a frame, with the smallest Lua cap:
// each name is kept once, so neither memory nor the report grows.
TEST(Bounds, AMillionMarksAFrameKeepMemoryAndTheReportSmall) {
    const std::vector<std::string> arguments = {"--headless", "--frames", "20",
                                                "--seed",     "1",        "--lua-memory",
                                                "16",         "--report", "run.json"};
    CTempDir idle_dir, marking_dir;
    write_level(idle_dir, "while true do wait_time(1) end");
    write_level(marking_dir, "while true do\n"
                             "    for k = 1, 1000000 do engine_mark('m') end\n"
                             "    wait_time(1)\n"
                             "end");
    const SMeasuredRun idle = run_measured(idle_dir.path(), arguments);
    const SMeasuredRun marking = run_measured(marking_dir.path(), arguments);
    ASSERT_EQ(idle.status, 0) << read_text(idle_dir.file("err.txt"));
    ASSERT_EQ(marking.status, 0) << read_text(marking_dir.file("err.txt"));
    const std::string report = read_text(marking_dir.file("run.json"));
    EXPECT_EQ(report_field(report, "frames"), "20");
    EXPECT_NE(report.find("\"marks\": [[1, \"m\"]]"), std::string::npos) << report;
    EXPECT_LT(report.size(), 1u << 20);
    // The sanitizers' shadow memory and quarantine add to every run alike.
    if (!SANITIZED) {
        EXPECT_LT(marking.peak_kib, 100 * 1024);
    }
    EXPECT_LT(marking.peak_kib - idle.peak_kib, 16 * 1024)
        << "idle " << idle.peak_kib << " KiB, marking " << marking.peak_kib << " KiB";
}

// Sheet, sound and pattern names with bytes that are not UTF-8, and one
// that ends the game: the report still decodes.
TEST(Bounds, AReportWithNamesThatAreNotUtf8IsUtf8Json) {
    CTempDir dir;
    write_level(dir, "for _, name in ipairs({'\\255\\254', 'a\\237\\160\\128', '\\192\\175', "
                     "'caf\\195\\169'}) do\n"
                     "    enbullet_create_proto(name, 0, 0, 1)\n"
                     "end\n"
                     "wait_time(2)\n"
                     "sprite_create('\\255\\254.png', LAYER_ENEMY)\n");
    const SMeasuredRun run = run_measured(
        dir.path(), {"--headless", "--frames", "10", "--report", "run.json", "--debug"});
    EXPECT_EQ(run.status, 1);
    const std::string report = read_text(dir.file("run.json"));
    const SStrictJson read = read_strict_json(report);
    ASSERT_TRUE(read.ok) << read.error << "\n" << report;
    bool valid_kept = false, fatal_named = false;
    for (const std::string& text : read.strings) {
        valid_kept = valid_kept || text.find("the sheet \"caf\xC3\xA9\"") != std::string::npos;
        fatal_named =
            fatal_named || text.find("could not find \\xFF\\xFE.png!") != std::string::npos;
    }
    EXPECT_TRUE(valid_kept) << report;
    EXPECT_TRUE(fatal_named) << report;
    EXPECT_EQ(report_field(report, "warnings"), "4");
    // The log spells the bytes out too.
    const std::string log = read_text(dir.file("err.txt"));
    EXPECT_NE(log.find("could not find \\xFF\\xFE.png! Did you load it properly?"),
              std::string::npos)
        << log;
}

// The --debug log names the chosen replay as the chooser shows it; a file
// name with control bytes is spelt out, so it can neither drive the
// terminal nor fake a line of the log.
TEST(Bounds, TheDebugLogSpellsOutAReplaysNameWithControlBytes) {
    CTempDir dir;
    CDataSet data;
    data.set_script("title", "replay_choose()\nwhile true do wait_time(1) end");
    data.write_directory(dir.path());
    const std::string folder = dir.file("share/vexal/replays");
    ASSERT_EQ(run_command("mkdir -p '" + folder + "' && echo ok"), "ok\n");
    const std::string name = "2027-01-01_10-00-00_stage1_\x1B[31mred\nmark: boss at step 1.vxr";
    {
        std::FILE* file = std::fopen((folder + "/" + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    CGameProcess game(dir.path(), {}, {"--debug"});
    ASSERT_TRUE(game.find_window());
    ASSERT_TRUE(wait_until([&] {
        return game.error_output().find("replay: ") != std::string::npos;
    })) << game.error_output();
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    const std::string log = game.error_output();
    // The name, then what the chooser shows of the file.
    EXPECT_NE(log.find("replay: 2027-01-01_10-00-00_stage1_\\x1B[31mred\\x0Amark: boss at step "
                       "1.vxr "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find('\x1B'), std::string::npos) << log;
}
