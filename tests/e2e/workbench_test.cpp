// The real binary as a level author's workbench: headless runs without a
// display, the report, the usage, a run recorded in a window and replayed
// headless to the same report, a refused recording, F5 with --debug, a
// skip to a mark and the overlay.
#include "support/byte_code.h"
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <SDL/SDL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace {

struct SResult {
    int status;
    std::string out, err;
};

// Runs the binary in dir with the arguments, without a display.
SResult run_headless(const CTempDir& dir, const std::string& arguments) {
    std::string command = "cd '" + dir.path() + "' && env -u DISPLAY SDL_AUDIODRIVER=nosuch '" +
                          VEXAL_BINARY + "' " + arguments + " > out.txt 2> err.txt; echo $?";
    int status = std::stoi(run_command(command));
    return SResult{status, read_text(dir.file("out.txt")), read_text(dir.file("err.txt"))};
}

// A level that reacts to the input and to math.random: shots where the hero
// is while fire is held, bullets aimed at it with a random offset.
const char* const PLAYED_LEVEL = R"(
spritesheet_load("kel_2.png")
enbullet_create_proto("kel_2.png", 0, 0, 0.1)
function hero_fire() local s = sprite_create("kel_2.png", LAYER_HERO_BULLET)
    sprite_set_scale(s, 0.1) sprite_set_position(s, hero_x(), hero_y(), 0)
    sprite_set_speed(s, 0, 6, 0) end
while true do
    if engine_get_frame() % 5 == 0 then
        enbullet_create_hero(0, math.random(20, 360), 440, 3, math.random(-30, 30))
    end
    wait_time(1)
end
)";

// The seed in a recording's header.
unsigned replay_seed(const std::string& path) {
    std::string bytes = read_text(path);
    unsigned seed = 0;
    for (int k = 3; k >= 0; --k)
        seed = seed << 8 | static_cast<unsigned char>(bytes.at(12 + k));
    return seed;
}

} // namespace

TEST(Workbench, AHeadlessRunNeedsNoDisplayAndWritesItsReport) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", PLAYED_LEVEL);
    data.write_directory(dir.path());
    SResult run = run_headless(dir, "--headless --frames 300 --seed 5 --report report.json");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    std::string json = read_text(dir.file("report.json"));
    EXPECT_EQ(report_field(json, "frames"), "300");
    EXPECT_EQ(report_field(json, "level_done"), "false");
    EXPECT_EQ(report_field(json, "peak_bullets").empty(), false);
    // The same seed and the same (no) input: the same run.
    SResult again = run_headless(dir, "--headless --frames 300 --seed 5 --report again.json");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(report_field(read_text(dir.file("again.json")), "state_hash"),
              report_field(json, "state_hash"));
}

TEST(Workbench, AHeadlessRunWithoutFramesEndsWithItsLevel) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", "thread_start(function() wait_time(90) end, '') wait_time(30)");
    data.write_directory(dir.path());
    SResult run = run_headless(dir, "--headless --report report.json");
    EXPECT_EQ(run.status, 0);
    std::string json = read_text(dir.file("report.json"));
    EXPECT_EQ(report_field(json, "frames"), "91");
    EXPECT_EQ(report_field(json, "level_done"), "true");
    EXPECT_EQ(report_field(json, "threads"), "0");
}

TEST(Workbench, UsageHelpAndRefusedRecordings) {
    CTempDir dir;
    CDataSet().write_directory(dir.path());
    SResult help = run_headless(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: vexal ", 0), 0u);
    struct {
        const char* arguments;
        int status;
        const char* error_start;
    } cases[] = {
        {"--frames", 2, "vexal: --frames needs a value\nusage: vexal "},
        {"--headless --speed 3", 2, "vexal: unknown option --speed\nusage: vexal "},
        {"--headless --replay missing.rec", 1,
         "Could not replay: cannot read the recording missing.rec: there is no such file\n"},
        {"--headless --replay vexal/init.luc", 1,
         "Could not replay: vexal/init.luc is not a vexal recording\n"},
        // A stage the data set lacks would play nothing, for ever headless.
        {"--headless --stage 2", 2, "vexal: --stage 2: the data set has stage 1 only\nusage: "},
    };
    for (const auto& c : cases) {
        SResult run = run_headless(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.error_start, 0), 0u) << c.arguments << ":\n" << run.err;
    }
}

// --check needs no display, prints what it found on standard output and
// ends with status 1 when it found anything.
TEST(Workbench, TheCheckerSaysWhereAndFails) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", "wait_time(1)\nenbulet_create(1, 2, 3, 4, 5)\n");
    data.write_directory(dir.path());
    SResult run = run_headless(dir, "--check");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "vexal/level1.luc:2: enbulet_create is read, but no script sets it and "
                       "the engine has no such function or value\n"
                       "1 mistake in 3 scripts and 0 patterns\n");
    EXPECT_EQ(run.err, "");
}

// The most memory a process has held resident so far (VmHWM), in KiB.
long peak_resident_kib(pid_t process) {
    const std::string status = read_text("/proc/" + std::to_string(process) + "/status");
    const size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// Runs the binary in dir with the arguments, without a display, standard
// output into out.txt, and takes the most memory it held resident from the
// kernel as it exits (traced, it stops there with its memory still whole).
// Its own figure: the account wait4 gives would start with the forked copy
// of this test program. A run still going after 20 seconds is killed:
// status -1.
struct SMeasured {
    int status;
    long peak_kib;
    std::string out;
};

SMeasured run_measured(const CTempDir& dir, const std::vector<std::string>& arguments) {
    // Everything the child needs is made before the fork: between fork and
    // exec only system calls. LeakSanitizer, in a sanitized build, stops
    // the process's threads with ptrace, which cannot take a thread this
    // test traces: it is off for this run.
    std::vector<std::string> words{VEXAL_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) == 0)
            continue;
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
            sanitizer = std::string(*entry) + ":detect_leaks=0";
        else
            environment.emplace_back(*entry);
    }
    environment.push_back(sanitizer);
    std::vector<char*> argv, envp;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string directory = dir.path();
    const pid_t child = fork();
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || chdir(directory.c_str()) != 0)
            _exit(127);
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    SMeasured measured{-1, -1, ""};
    bool started = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(child, &status, WNOHANG);
        if (got == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (got < 0 || WIFSIGNALED(status))
            break;
        if (WIFEXITED(status)) {
            measured.status = WEXITSTATUS(status);
            break;
        }
        // Stopped: at its exec, at its exit, or for a signal it is given
        // (the processor clock's ticks), which goes on to it.
        long signal = WSTOPSIG(status);
        if (signal == SIGTRAP && status >> 16 == PTRACE_EVENT_EXIT) {
            measured.peak_kib = peak_resident_kib(child);
            signal = 0;
        } else if (signal == SIGTRAP && !started) {
            started = true;
            ptrace(PTRACE_SETOPTIONS, child, nullptr,
                   reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
            signal = 0;
        }
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(signal));
    }
    measured.out = read_text(dir.file("out.txt"));
    return measured;
}

// --check loads byte code under the game's memory cap: a chunk of 49 bytes
// that declares 671 million constants (10 GiB to read them; 10.5 GB
// resident and seconds without the cap) is a mistake that names the file,
// found holding less than 100 MiB at the most, and so are shipped byte
// code whose constant count was made huge and shipped byte code whose
// first instruction is no instruction.
TEST(Workbench, TheCheckerLoadsByteCodeUnderTheGamesMemoryCap) {
    const std::string level =
        compiled(read_text(std::string(VEXAL_SOURCE_DIR) + "/data/scripts/level1.lua"), "level1");
    ASSERT_FALSE(level.empty());
    std::string many_constants = level;
    put_count(many_constants, constant_count_at(level), 0x7fffffff);
    std::string bad_instruction = level;
    char& opcode = bad_instruction[code_count_at(level) + 4];
    opcode = static_cast<char>(opcode | 0x3f);
    const std::string memory = ": not enough memory to load it (scripts may hold 1024 MiB)";
    const struct {
        const char* name;
        std::string bytes, finding;
    } cases[] = {
        {"big.luc", chunk_declaring(671000000), "vexal/big.luc" + memory},
        {"constants.luc", many_constants, "vexal/constants.luc" + memory},
        {"opcode.luc", bad_instruction, "vexal/opcode.luc: bad code in precompiled chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        CDataSet data;
        data.set(c.name, c.bytes);
        data.write_directory(dir.path());
        const SMeasured run = run_measured(dir, {"--check"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.finding + "\n1 mistake in 4 scripts and 0 patterns\n");
        EXPECT_GT(run.peak_kib, 0);
        EXPECT_LT(run.peak_kib, 100 * 1024);
    }
}

// --lua-api writes the editor's definitions, the hero script's, the
// project file and luacheck's configuration into the folder named, making
// it (and its parents) when it is not there, and says so; a folder that
// cannot be made is an error that names why.
TEST(Workbench, TheLuaApiOptionWritesTheEditorFiles) {
    CTempDir dir;
    SResult run = run_headless(dir, "--lua-api .");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote ./vexal_api.lua\nwrote ./vexal_hero.lua\nwrote ./.luarc.json\n"
                       "wrote ./.luacheckrc\n");
    EXPECT_EQ(read_text(dir.file("vexal_api.lua")).rfind("---@meta\n", 0), 0u);
    EXPECT_NE(read_text(dir.file("vexal_api.lua"))
                  .find("\n---@return integer bullet\nfunction enbullet_create(proto, x, y, "
                        "speed, angle) end\n"),
              std::string::npos);
    EXPECT_NE(read_text(dir.file(".luarc.json")).find("vexal_api.lua"), std::string::npos);
    EXPECT_NE(read_text(dir.file(".luacheckrc")).find("std = \"lua51\""), std::string::npos);
    SResult deeper = run_headless(dir, "--lua-api nowhere/deeper");
    EXPECT_EQ(deeper.status, 0) << deeper.err;
    EXPECT_EQ(read_text(dir.file("nowhere/deeper/vexal_api.lua")),
              read_text(dir.file("vexal_api.lua")));
    { std::ofstream(dir.file("plain")) << "a file\n"; }
    SResult blocked = run_headless(dir, "--lua-api plain/sub");
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err,
              "vexal: --lua-api plain/sub: Could not create plain/sub: Not a directory\n");
    EXPECT_EQ(blocked.out, "");
}

// The hero script described is the data set's: a hero.luc of its own, with
// its annotations, gives levels its helpers and nothing of the shipped one.
TEST(Workbench, TheLuaApiOptionDescribesTheDataSetsHeroScript) {
    CTempDir dir;
    CDataSet data;
    data.set_script("hero",
                    "---Fires a ring.\n---@param n integer bullets\nfunction ring(n) end\n");
    data.write_directory(dir.path());
    SResult run = run_headless(dir, "--lua-api api");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string hero = read_text(dir.file("api/vexal_hero.lua"));
    EXPECT_NE(hero.find("\n---Fires a ring.\n---@param n integer bullets\nfunction ring(n) end\n"),
              std::string::npos)
        << hero;
    EXPECT_EQ(hero.find("function spawn("), std::string::npos);
    EXPECT_NE(read_text(dir.file("api/.luacheckrc")).find("\"ring\","), std::string::npos);
}

// luacheck (Debian's lua-check) with the .luacheckrc of --lua-api passes the
// shipped scripts and a level that sets what the engine expects scripts to
// set; it fails a level that misspells a function, and one that assigns to
// an engine function, constant or hero helper, naming the line.
TEST(Workbench, LuacheckWithTheGeneratedConfigPassesTheShippedScriptsAndFindsMistakes) {
    CTempDir dir;
    CDataSet data;
    data.set_script("hero", read_text(VEXAL_SOURCE_DIR "/data/scripts/hero.lua"));
    data.write_directory(dir.path());
    SResult made = run_headless(dir, "--lua-api api");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string luacheck =
        "cd '" + dir.path() + "' && luacheck --no-color --config api/.luacheckrc ";
    const std::string shipped =
        run_command(luacheck + VEXAL_SOURCE_DIR "/data/scripts/*.lua 2>&1; echo status $?");
    EXPECT_NE(shipped.find("\nTotal: 0 warnings / 0 errors in 6 files\nstatus 0\n"),
              std::string::npos)
        << shipped;
    struct {
        const char* level;
        const char* finding; // "" when it passes
    } cases[] = {
        {"function hero_fire() graze = graze + 1 end\nlives = 2\nstage_clear = true\n"
         "score = score + 1\nlocal n = #AI_table['0x1'] + LAYER_ENEMY wait_time(n)\n",
         ""},
        {"wait_time(1)\nenbulet_create(0, 1, 2, 3, 4)\n",
         "level.lua:2:1: accessing undefined variable 'enbulet_create'"},
        {"LAYER_ENEMY = 3\n", "level.lua:1:1: setting read-only global variable 'LAYER_ENEMY'"},
        {"wait_time(1)\nfunction sprite_create() end\n",
         "level.lua:2:10: setting read-only global variable 'sprite_create'"},
        {"function spawn(body) body() end\n",
         "level.lua:1:10: setting read-only global variable 'spawn'"},
    };
    for (const auto& c : cases) {
        { std::ofstream(dir.file("level.lua")) << c.level; }
        const std::string out = run_command(luacheck + "level.lua 2>&1; echo status $?");
        if (*c.finding == '\0') {
            EXPECT_NE(out.find("\nstatus 0\n"), std::string::npos) << c.level << out;
        } else {
            EXPECT_NE(out.find(c.finding), std::string::npos) << c.level << out;
            EXPECT_NE(out.find("\nstatus 1\n"), std::string::npos) << c.level << out;
        }
    }
}

// A neighbour who can write into the folder plants a link to the author's
// file at one temporary name --lua-api uses and a FIFO at the other (the
// shell's number is the game's, which exec keeps): both files are written
// under fresh names, nothing through the link, nothing waits. A final name
// that is a link is refused with its name and what it points to stays.
TEST(Workbench, TheLuaApiOptionWritesNothingThroughAPlantedName) {
    CTempDir dir;
    std::filesystem::create_directory(dir.file("api"));
    { std::ofstream(dir.file("precious")) << "the author's own file\n"; }
    const std::string planted = "cd '" + dir.path() +
                                "' && timeout 10 sh -c 'ln -s ../precious api/vexal_api.lua.tmp-$$ "
                                "&& mkfifo api/.luarc.json.tmp-$$ && exec \"$0\" --lua-api api' '" +
                                VEXAL_BINARY + "' > out.txt 2> err.txt; echo $?";
    EXPECT_EQ(run_command(planted), "0\n") << read_text(dir.file("err.txt"));
    EXPECT_EQ(read_text(dir.file("precious")), "the author's own file\n");
    for (const char* name : {"api/vexal_api.lua", "api/.luarc.json"}) {
        EXPECT_EQ(std::filesystem::symlink_status(dir.file(name)).type(),
                  std::filesystem::file_type::regular)
            << name;
    }
    EXPECT_EQ(read_text(dir.file("api/vexal_api.lua")).rfind("---@meta\n", 0), 0u);

    std::filesystem::remove(dir.file("api/vexal_api.lua"));
    std::filesystem::create_symlink("../precious", dir.file("api/vexal_api.lua"));
    SResult linked = run_headless(dir, "--lua-api api");
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(linked.err, "vexal: could not write api/vexal_api.lua: api/vexal_api.lua is a "
                          "symbolic link: it is not written over\n");
    EXPECT_EQ(read_text(dir.file("precious")), "the author's own file\n");
}

// An archive beside the data directory wins member by member: with --debug
// each file of the directory it hides is named, and the report counts them
// among its warnings.
TEST(Workbench, AnArchiveThatHidesFilesOfTheDirectorySaysSo) {
    CTempDir dir;
    CDataSet packed;
    packed.set_script("level1", "wait_time(5)");
    packed.write_archive(dir.path());
    CDataSet edited;
    edited.set_script("level1", "log('the edited level') wait_time(5)");
    edited.set_script("level2", "wait_time(5)");
    edited.write_directory(dir.path());
    SResult run = run_headless(dir, "--headless --debug --frames 10 --report r.json");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("warning: vexal.dat hides vexal/level1.luc (the archive's copy is "
                           "read)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("the edited level"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("hides vexal/level2.luc"), std::string::npos) << run.err;
    const std::string json = read_text(dir.file("r.json"));
    EXPECT_NE(json.find("\"vexal.dat hides vexal/level1.luc\""), std::string::npos) << json;
    // Without --debug a player sees nothing of it.
    EXPECT_EQ(run_headless(dir, "--headless --frames 10").err, "");
}

// Played with real keys in a window, replayed headless: the same report,
// state digest included.
TEST(Workbench, ARunRecordedInAWindowReplaysHeadlessToTheSameReport) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", PLAYED_LEVEL);
    data.write_directory(dir.path());
    {
        CGameProcess game(dir.path(), {},
                          {"--frames", "240", "--record", "run.rec", "--report", "window.json"});
        ASSERT_TRUE(game.find_window());
        game.key_down("z");
        game.key_down("Right");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        game.key_up("Right");
        game.key_down("Up");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        game.key_up("Up");
        game.key_up("z");
        EXPECT_EQ(game.wait_exit(), 0);
    }
    std::string window = read_text(dir.file("window.json"));
    EXPECT_EQ(report_field(window, "frames"), "240");
    SResult replay = run_headless(dir, "--headless --replay run.rec --report replay.json");
    EXPECT_EQ(replay.status, 0) << replay.err;
    std::string headless = read_text(dir.file("replay.json"));
    for (const char* key :
         {"frames", "grazes", "hits", "peak_bullets", "script_errors", "threads", "state_hash"})
        EXPECT_EQ(report_field(headless, key), report_field(window, key)) << key;
    // The keys mattered: the same seed without them ends elsewhere.
    std::string seed = std::to_string(replay_seed(dir.file("run.rec")));
    SResult still =
        run_headless(dir, "--headless --frames 240 --seed " + seed + " --report still.json");
    EXPECT_EQ(still.status, 0);
    EXPECT_NE(report_field(read_text(dir.file("still.json")), "state_hash"),
              report_field(window, "state_hash"));
}

TEST(Workbench, F5WithDebugStartsTheLevelAgain) {
    CTempDir dir;
    CDataSet data;
    // Every start of the level adds a line.
    data.set_script("level1", "local f = io.open('starts.txt', 'a') f:write('start\\n') f:close() "
                              "log('level started') while true do wait_time(1) end");
    data.write_directory(dir.path());
    CGameProcess game(dir.path(), {}, {"--debug"});
    ASSERT_TRUE(game.find_window());
    ASSERT_TRUE(wait_until([&] { return read_text(dir.file("starts.txt")) == "start\n"; }));
    game.key("F5");
    EXPECT_TRUE(wait_until([&] { return read_text(dir.file("starts.txt")) == "start\nstart\n"; }));
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.error_output(), "level started\nlevel started\n");
}

namespace {

// The PLAYED_LEVEL's bullets for twenty seconds, then a mark and more.
const char* const MARKED_LEVEL = R"(
spritesheet_load("kel_2.png")
enbullet_create_proto("kel_2.png", 0, 0, 0.1)
function hero_fire() local s = sprite_create("kel_2.png", LAYER_HERO_BULLET)
    sprite_set_scale(s, 0.1) sprite_set_position(s, hero_x(), hero_y(), 0)
    sprite_set_speed(s, 0, 6, 0) end
thread_start(function()
    while true do
        if engine_get_frame() % 5 == 0 then
            enbullet_create_hero(0, math.random(20, 360), 440, 3, math.random(-30, 30))
        end
        wait_time(1)
    end
end, "")
wait_time(1200)
engine_mark("boss")
wait_time(100000)
)";

} // namespace

// --skip-to plays the run unseen up to the mark and shows it from there;
// what it skipped was played, so the recording of the whole run replays
// from its start to the same digest, and a skip into that replay ends
// where the run did too.
TEST(Workbench, ASkipToAMarkIsPlayedSoItsRecordingReplaysToTheSameDigest) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", MARKED_LEVEL);
    data.write_directory(dir.path());
    {
        CGameProcess game(dir.path(), {},
                          {"--debug", "--skip-to", "boss", "--frames", "1290", "--record",
                           "run.rec", "--report", "window.json"});
        ASSERT_TRUE(game.find_window());
        ASSERT_TRUE(wait_until([&] {
            return game.error_output().find("skip: shown from step") != std::string::npos;
        }));
        game.key_down("z");
        game.key_down("Left");
        EXPECT_EQ(game.wait_exit(), 0);
        EXPECT_NE(game.error_output().find("mark: boss at step 1200\nskip: shown from step 1200\n"),
                  std::string::npos)
            << game.error_output();
    }
    const std::string window = read_text(dir.file("window.json"));
    EXPECT_EQ(report_field(window, "frames"), "1290");
    EXPECT_NE(window.find("\"marks\": [[1200, \"boss\"]]"), std::string::npos) << window;
    SResult replay = run_headless(dir, "--headless --replay run.rec --report replay.json");
    EXPECT_EQ(replay.status, 0) << replay.err;
    const std::string headless = read_text(dir.file("replay.json"));
    EXPECT_EQ(report_field(headless, "frames"), "1290");
    EXPECT_EQ(report_field(headless, "state_hash"), report_field(window, "state_hash"));
    {
        CGameProcess game(dir.path(), {},
                          {"--replay", "run.rec", "--skip-to", "1250", "--report", "jumped.json"});
        ASSERT_TRUE(game.find_window());
        EXPECT_EQ(game.wait_exit(), 0);
    }
    EXPECT_EQ(report_field(read_text(dir.file("jumped.json")), "state_hash"),
              report_field(window, "state_hash"));
}

// The overlay draws each bullet's own hit circle and graze circle over the
// field, and changes nothing in the world: a run with it ends with the
// digest of the same run headless.
TEST(Workbench, TheOverlayDrawsHitboxesAndChangesNothing) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", std::string(R"(
local still = enbullet_create_proto("kel_2.png", 0, 0, 0.1)
enbullet_proto_set_radius(still, 12, 30)
enbullet_create(still, 100, 300, 0, 0)
)") + MARKED_LEVEL);
    data.write_directory(dir.path());
    {
        CGameProcess game(dir.path(), {},
                          {"--overlay", "--frames", "150", "--seed", "9", "--report", "o.json"});
        ASSERT_TRUE(game.find_window());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        game.key("Print");
        EXPECT_EQ(game.wait_exit(), 0);
    }
    SResult plain = run_headless(dir, "--headless --frames 150 --seed 9 --report h.json");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(report_field(read_text(dir.file("o.json")), "state_hash"),
              report_field(read_text(dir.file("h.json")), "state_hash"));

    std::string shot;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".bmp")
            shot = entry.path().string();
    ASSERT_TRUE(complete_bmp(shot)) << shot;
    const SPicture picture = picture_of(SDL_LoadBMP(shot.c_str()));
    // The bullet stands at (100, 300) of the field: (132, 163) of the window
    // from its top left. Red on its hit circle, yellow on its graze circle.
    auto count_on_circle = [&](double radius, auto colour_test) {
        int found = 0;
        for (int y = 163 - 40; y <= 163 + 40; ++y)
            for (int x = 132 - 40; x <= 132 + 40; ++x) {
                const double d = std::hypot(x - 132.0, y - 163.0);
                if (std::fabs(d - radius) > 1.5)
                    continue;
                const uint32_t p = picture.at(x, y);
                found += colour_test(int(p & 0xff), int(p >> 8 & 0xff), int(p >> 16 & 0xff));
            }
        return found;
    };
    const int red =
        count_on_circle(12, [](int r, int g, int b) { return r > 150 && g < 110 && b < 110; });
    const int yellow =
        count_on_circle(30, [](int r, int g, int b) { return r > 120 && g > 110 && b < 90; });
    EXPECT_GT(red, 30);
    EXPECT_GT(yellow, 60);
}
