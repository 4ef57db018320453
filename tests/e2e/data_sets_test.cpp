// Data sets from elsewhere, played by the real game: `vexal PATH` with a
// folder and with an archive, each with its own scores (and the game's own
// files left as they were); a replay refused by another data set, saying
// which it needs; a sandboxed level refused the machine, and the same level
// with --trust; --list and a data set played by its name; the title screen
// offering the sets folder's data sets and playing the one chosen.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "tools/assets/png_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A run of the real binary from folder, its XDG folders in the test's
// folder: its exit status and what it wrote.
struct SRun {
    int status;
    std::string out, errors;
};

SRun run_game(const CTempDir& dir, const std::string& folder, const std::string& arguments) {
    const std::string command = "cd '" + folder +
                                "' && env -u DISPLAY SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                                dir.file("share") + "' XDG_CONFIG_HOME='" + dir.file("config") +
                                "' '" + VEXAL_BINARY + "' " + arguments + " > '" +
                                dir.file("out.txt") + "' 2> '" + dir.file("err.txt") + "'; echo $?";
    const int status = std::stoi(run_command(command));
    return SRun{status, read_text(dir.file("out.txt")), read_text(dir.file("err.txt"))};
}

// The files of a data set written straight into folder (not below vexal/).
void write_own_folder(const CDataSet& data, const std::string& folder) {
    fs::create_directories(folder);
    for (const auto& member : data.members())
        assets::write_file(folder + "/" + member.first, member.second);
}

// A windowed run to its end.
int play(const CTempDir& dir, const std::string& folder, const std::vector<std::string>& arguments,
         std::string* errors = nullptr) {
    CGameProcess game(
        folder, {{"XDG_DATA_HOME", dir.file("share")}, {"XDG_CONFIG_HOME", dir.file("config")}},
        arguments);
    const int status = game.wait_exit(std::chrono::seconds(40));
    if (errors)
        *errors = game.error_output();
    return status;
}

// A title that writes where it ran and starts stage 1; a stage that enters
// a score and ends the game.
CDataSet scoring_set(int points) {
    CDataSet data;
    data.set_script("title", "local f = io.open('title.txt', 'w') f:write('shown') f:close()\n"
                             "game_start(1, 2)\n");
    data.set_script("level1",
                    "wait_time(1)\nscore_submit(" + std::to_string(points) + ")\ngame_quit()\n");
    return data;
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// A folder of a data set's own files and an archive, each played from
// elsewhere with its title screen; each keeps its scores under its own
// name, the game's own files stay as they were, and the game's own data set
// keeps its scores where it always has.
TEST(DataSets, APathPlaysAFolderOrAnArchiveWithScoresOfItsOwn) {
    CTempDir dir;
    const std::string work = dir.file("work");
    fs::create_directories(work);
    fs::create_directories(dir.file("share/vexal"));
    fs::create_directories(dir.file("config/vexal"));
    const std::string old_scores = "reached 2\nscore 1 2 100 2026-01-01 OLD\n";
    const std::string old_settings = "sound_volume = 70\n";
    std::ofstream(dir.file("share/vexal/scores")) << old_scores;
    std::ofstream(dir.file("config/vexal/settings")) << old_settings;

    write_own_folder(scoring_set(4242), dir.file("stages/ruby"));
    CDataSet amber = scoring_set(5151);
    amber.set("name.txt", "Amber Keep\n");
    fs::create_directories(dir.file("downloads"));
    amber.write_archive(dir.file("downloads"), "amber.dat");

    const struct {
        std::string path, name;
        int points;
    } forms[] = {
        {dir.file("stages/ruby"), "ruby", 4242},
        {"../downloads/amber.dat", "Amber Keep", 5151},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.path);
        std::string errors;
        ASSERT_EQ(play(dir, work, {form.path, "--frames", "600"}, &errors), 0) << errors;
        const std::string own = dir.file("share/vexal/sets/" + form.name);
        EXPECT_EQ(read_text(own + "/files/title.txt"), "shown") << "its title screen ran";
        const std::string scores = read_text(own + "/scores");
        EXPECT_TRUE(holds(scores, "score 1 2 " + std::to_string(form.points) + " ")) << scores;
        EXPECT_FALSE(holds(scores, "OLD"));
        EXPECT_EQ(read_text(dir.file("share/vexal/scores")), old_scores);
        EXPECT_EQ(read_text(dir.file("config/vexal/settings")), old_settings);
    }
    EXPECT_FALSE(fs::exists(work + "/title.txt")) << "the sandbox wrote in its own folder";

    // The game's own data set (here the working directory's) adds to the
    // scores it always kept.
    scoring_set(6363).write_directory(work);
    ASSERT_EQ(play(dir, work, {"--frames", "600"}), 0);
    const std::string scores = read_text(dir.file("share/vexal/scores"));
    EXPECT_TRUE(holds(scores, "score 1 2 100 2026-01-01 OLD")) << scores;
    EXPECT_TRUE(holds(scores, "score 1 2 6363 ")) << scores;
    EXPECT_EQ(read_text(work + "/title.txt"), "shown") << "the full library, as always";
}

// A recording names the data set it was made with: another data set, or
// another version of the same one, refuses to replay it and says which it
// needs; the data set it was made with replays it.
TEST(DataSets, AReplayGivenAnotherDataSetIsRefusedSayingWhichItNeeds) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", "wait_time(100)");
    write_own_folder(data, dir.file("alpha"));
    write_own_folder(data, dir.file("beta"));
    data.write_directory(dir.file("home"));
    ASSERT_EQ(run_game(dir, dir.path(), "alpha --headless --frames 20 --record a.rec").status, 0);
    SRun again = run_game(dir, dir.path(), "alpha --headless --replay a.rec");
    EXPECT_EQ(again.status, 0) << again.errors;

    SRun other = run_game(dir, dir.path(), "beta --headless --replay a.rec");
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(holds(other.errors, "Could not replay: a.rec was recorded with the data set "
                                    "\"alpha\"; this is \"beta\": start vexal with \"alpha\" "
                                    "to play it"))
        << other.errors;
    SRun own = run_game(dir, dir.file("home"), "--headless --replay ../a.rec");
    EXPECT_EQ(own.status, 1);
    EXPECT_TRUE(holds(own.errors, "with the data set \"alpha\"; this is \"vexal\"")) << own.errors;

    assets::write_file(dir.file("alpha/level1.luc"), "wait_time(101)");
    SRun changed = run_game(dir, dir.path(), "alpha --headless --replay a.rec");
    EXPECT_EQ(changed.status, 1);
    EXPECT_TRUE(holds(changed.errors, "a.rec was recorded with another version of the data set "
                                      "\"alpha\" (its scripts, patterns or sheet descriptions "
                                      "differ), where it plays differently"))
        << changed.errors;
}

// A data set from elsewhere cannot run programs, read the player's files or
// load native code: each is the script's error and nothing happens, while
// its own folder works. With --trust the same level has the full library
// (native code stays refused for every data set).
TEST(DataSets, ASandboxedLevelIsRefusedTheMachineAndTrustGivesItBack) {
    CTempDir dir;
    const std::string work = dir.file("work");
    fs::create_directories(work);
    const std::string marker = dir.file("executed");
    CDataSet data;
    data.set("name.txt", "Stranger");
    data.set_script("level1", R"(
local function try(name, call)
    local ok, result = pcall(call)
    -- The error without the place it was raised at.
    return name .. "=" .. (ok and "ok " .. tostring(result)
                           or (tostring(result):gsub("^%[string \"level1\"%]:%d+: ", "")))
end
local lines = {
    try("execute", function() return os.execute("touch ')" +
                                  marker + R"('") end),
    try("popen", function() return io.popen("echo popen"):read("*a") end),
    try("passwd", function() return assert(io.open("/etc/passwd")):read("*l") end),
    try("loadlib", function() return package.loadlib("libc.so.6", "abort") end),
    try("own", function()
        local f = assert(io.open("notes.txt", "w")) f:write("kept") f:close()
        return assert(io.open("notes.txt")):read("*a")
    end),
}
local f = assert(io.open("results.txt", "w"))
f:write(table.concat(lines, "\n"), "\n")
f:close()
game_quit()
)");
    data.write_archive(dir.path(), "stranger.dat");

    std::string errors;
    ASSERT_EQ(play(dir, work, {"../stranger.dat", "--frames", "600"}, &errors), 0) << errors;
    const std::string own = dir.file("share/vexal/sets/Stranger/files");
    const std::string sandboxed = read_text(own + "/results.txt");
    const std::string hint = "not available to a data set that is not trusted (start vexal with "
                             "--trust to allow it)";
    EXPECT_TRUE(holds(sandboxed, "execute=os.execute is " + hint)) << sandboxed;
    EXPECT_TRUE(holds(sandboxed, "popen=io.popen is " + hint)) << sandboxed;
    EXPECT_TRUE(holds(sandboxed, "passwd=io.open: '/etc/passwd' is not in the data set or its "
                                 "own folder"))
        << sandboxed;
    EXPECT_TRUE(holds(sandboxed, "loadlib=package.loadlib: native libraries are not available"))
        << sandboxed;
    EXPECT_TRUE(holds(sandboxed, "own=ok kept\n")) << sandboxed;
    EXPECT_EQ(read_text(own + "/notes.txt"), "kept");
    EXPECT_FALSE(fs::exists(marker)) << "the program ran";
    EXPECT_FALSE(fs::exists(work + "/results.txt"));

    ASSERT_EQ(play(dir, work, {"../stranger.dat", "--trust", "--frames", "600"}, &errors), 0)
        << errors;
    const std::string trusted = read_text(work + "/results.txt");
    EXPECT_TRUE(fs::exists(marker)) << trusted;
    EXPECT_TRUE(holds(trusted, "execute=ok")) << trusted;
    EXPECT_TRUE(holds(trusted, "popen=ok popen\n")) << trusted;
    EXPECT_TRUE(holds(trusted, "passwd=ok root:")) << trusted;
    EXPECT_TRUE(holds(trusted, "loadlib=package.loadlib: native libraries are not available"))
        << trusted;
    EXPECT_TRUE(holds(trusted, "own=ok kept\n")) << trusted;
    EXPECT_EQ(read_text(work + "/notes.txt"), "kept") << "in the working directory, as always";
}

// --list shows the archives of the sets folder with their names; a bare
// name plays one of them, and one that names nothing is a usage error.
TEST(DataSets, TheListShowsTheSetsFolderAndANamePlaysOne) {
    CTempDir dir;
    const std::string sets = dir.file("share/vexal/sets");
    SRun empty = run_game(dir, dir.path(), "--list");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "No data sets in " + sets + " (put .dat archives there).\n");

    fs::create_directories(sets);
    CDataSet jade;
    jade.set("name.txt", "Jade Set");
    jade.set_script("level1", "local f = io.open('played.txt', 'w') f:write('jade') f:close()");
    jade.write_archive(sets, "jade.dat");
    CDataSet().write_archive(sets, "amber.dat");
    SRun listed = run_game(dir, dir.path(), "--list");
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(holds(listed.out, "Data sets in " + sets + ":\n")) << listed.out;
    EXPECT_TRUE(holds(listed.out, "  amber  ")) << listed.out;
    EXPECT_TRUE(holds(listed.out, "  Jade Set  ")) << listed.out;
    EXPECT_TRUE(holds(listed.out, "  jade.dat\n")) << listed.out;

    for (const char* name : {"jade", "Jade Set"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dir.file("share/vexal/sets/Jade Set"));
        std::string errors;
        ASSERT_EQ(play(dir, dir.path(), {name, "--frames", "30"}, &errors), 0) << errors;
        EXPECT_EQ(read_text(dir.file("share/vexal/sets/Jade Set/files/played.txt")), "jade");
    }
    SRun unknown = run_game(dir, dir.path(), "ruby --headless");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(holds(unknown.errors, "vexal: ruby: there is no such file or folder\n"))
        << unknown.errors;
}

// The shipped title screen offers the sets folder's data sets; the one
// chosen plays at once, as `vexal PATH` plays it, with its own files.
TEST(DataSets, TheTitleOffersTheSetsAndPlaysTheOneChosen) {
    CTempDir dir;
    const std::string shipped = std::string(VEXAL_BUILD_DIR) + "/data/vexal";
    ASSERT_TRUE(fs::exists(shipped + "/title.luc")) << "the shipped data set is not built";
    fs::copy(shipped, dir.file("vexal"), fs::copy_options::recursive);
    const std::string sets = dir.file("share/vexal/sets");
    fs::create_directories(sets);
    CDataSet jade;
    jade.set("name.txt", "Jade Set");
    jade.set_script("level1", "wait_time(1)\nscore_submit(777)\ngame_quit()\n");
    jade.write_archive(sets, "jade.dat");

    CGameProcess game(dir.path(), {}, {"--debug", "--frames", "100000"});
    ASSERT_TRUE(game.find_window());
    auto said = [&](const std::string& line) {
        return wait_until([&] { return holds(game.error_output(), line); },
                          std::chrono::seconds(20));
    };
    ASSERT_TRUE(said("screen: MAIN")) << game.error_output();
    // Up from START wraps to QUIT; the data sets come just above it.
    for (const char* key : {"Up", "Up"}) {
        game.key(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    ASSERT_TRUE(said("chosen: DATA SETS")) << game.error_output();
    game.key("z");
    ASSERT_TRUE(said("screen: DATA SETS")) << game.error_output();
    ASSERT_TRUE(said("chosen: JADE SET")) << game.error_output();
    game.key("z");
    EXPECT_EQ(game.wait_exit(std::chrono::seconds(40)), 0) << game.error_output();
    const std::string scores = read_text(sets + "/Jade Set/scores");
    // A set without a title starts the main game: its table is the game's.
    EXPECT_TRUE(holds(scores, "game 2 777 ")) << scores << game.error_output();
    EXPECT_FALSE(fs::exists(dir.file("share/vexal/scores")));
}
