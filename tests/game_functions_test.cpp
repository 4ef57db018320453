// The game around the stages as scripts reach it (bind_game.cpp), in a
// headless world: stages started and their runs reported, the checks of
// game_start, a stage's end and its score, the saved replays' order, the
// menu keys, and a headless run that keeps nothing.
#include "engine/engine.h"
#include "support/report_field.h"
#include "support/world_fixture.h"
#include "workbench/report.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

using testing_support::CTestWorld;
using testing_support::report_field;
namespace fs = std::filesystem;

// A level that notes its number and frames in globals, for the test to read.
std::string noting_level(int number) {
    return "stage_seen = " + std::to_string(number) +
           " while true do frames_seen = engine_get_frame() wait_time(1) end";
}

TEST(GameFunctions, AStageStartedByAScriptIsBuiltAtTheEndOfTheStep) {
    CTestWorld world(true, {{"level2", noting_level(2)}});
    world.play_level(noting_level(1), 3);
    EXPECT_EQ(world.number("game_stages()"), 2);
    EXPECT_EQ(world.number("game_stage()"), 1);
    EXPECT_EQ(world.number("game_difficulty()"), 2);
    EXPECT_EQ(world.text("game_watching()"), "false");
    EXPECT_EQ(world.run("game_start(2, 3)"), "");
    // Until the step ends, stage 1 goes on.
    EXPECT_EQ(world.number("game_stage()"), 1);
    world.step(4);
    EXPECT_EQ(world.number("game_stage()"), 2);
    EXPECT_EQ(world.number("game_difficulty()"), 3);
    EXPECT_EQ(world.number("stage_seen"), 2);
    EXPECT_EQ(world.number("frames_seen"), 3); // a fresh game: frames from 1
    const SRunTotals& totals = the::engine().get_totals();
    ASSERT_EQ(totals.stage_runs.size(), 1u);
    EXPECT_EQ(totals.stage_runs[0].stage, 1);
    EXPECT_EQ(totals.stage_runs[0].how, "played");
    EXPECT_EQ(totals.stage_runs[0].frames, 4);
    const std::string report = the::engine().report();
    EXPECT_EQ(report_field(report, "stage"), "2");
    EXPECT_EQ(report_field(report, "difficulty"), "3");

    struct {
        const char* call;
        const char* error;
    } refused[] = {
        {"game_start(3)", "game_start: there is no stage 3 (the stages are 1 to 2)"},
        {"game_start(0, 2)", "game_start: there is no stage 0 (the stages are 1 to 2)"},
        {"game_start(1, 4)", "game_start: the difficulty is 1, 2 or 3, not 4"},
        {"game_start()", "Wrong arguments number!"},
        {"settings_get('volume')", "settings_get: there is no setting \"volume\""},
        {"settings_set('sound_volume', 101)",
         "settings_set: sound_volume takes a whole number from 0 to 100, not \"101\""},
        {"settings_set('key_fire', 'escape')", "settings_set: key_fire takes the name of a key"},
    };
    for (const auto& c : refused)
        EXPECT_NE(world.run(c.call).find(c.error), std::string::npos) << c.call;
    EXPECT_EQ(world.number("game_stage()"), 2); // nothing was started
}

// A stage's end (the main game's last, here): a score of nothing (a
// negative one is taken as nothing) is no high score, so the table keeps
// none; any score above it is one, in an empty table, but headless (where
// nobody types a name and no score is kept on disk) no name is asked: it
// goes into the table of the run at once.
TEST(GameFunctions, AStageEndedWithAScoreOfNothingKeepsNoScore) {
    const struct {
        const char* end;
        EScreen screen;
        std::size_t kept;
    } cases[] = {
        {"game_end(0, 0)", SCREEN_GAME_OVER, 0},
        {"game_end(1, 0)", SCREEN_ALL_CLEAR, 0},
        {"game_end(0, -40)", SCREEN_GAME_OVER, 0},
        {"game_end(0, 1)", SCREEN_GAME_OVER, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        CTestWorld world;
        world.play_level(std::string(c.end) + " wait_time(100)", 1);
        EXPECT_STREQ(screen_row(the::engine().screen()).name, screen_row(c.screen).name);
        EXPECT_EQ(the::world().kept.scores.get({0, 2}).size(), c.kept);
        EXPECT_EQ(world.number("#scores_get(0, 2)"), c.kept);
    }
}

// What one pass says on standard error (the screens say where they are
// under --debug): the rest of each line that starts with prefix.
std::vector<std::string> said_in_pass(CTestWorld& world, const std::string& prefix) {
    testing::internal::CaptureStderr();
    world.step();
    std::istringstream lines(testing::internal::GetCapturedStderr());
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            said.push_back(line.substr(prefix.size()));
    return said;
}

// Saved replays are named by their date and time: replay_list gives them
// newest first, and so does the chooser, whose first choice is the newest
// and whose next ones go back in time.
TEST(GameFunctions, SavedReplaysAreListedAndChosenNewestFirst) {
    testing_support::CTempDir dir;
    {
        SOptions recording;
        recording.record = "stage.vxr";
        CTestWorld world(true, {}, recording);
        world.play_level("while true do wait_time(1) end", 10);
        std::rename("stage.vxr", dir.file("stage.vxr").c_str());
    }
    SOptions debug;
    debug.debug = true;
    CTestWorld world(true, {}, debug);
    // This world keeps files as a game in a window does, in its own folder.
    SKept& kept = the::world().kept;
    kept.enabled = true;
    kept.config_folder = world.path("config");
    kept.data_folder = world.path("share");
    fs::create_directories(world.path("share/replays"));
    // Written in an order that is neither the dates' nor its reverse.
    const std::vector<std::string> names = {"2027-01-01_11-00-00_stage1_normal.vxr",
                                            "2026-12-31_23-59-59_stage1_normal.vxr",
                                            "2027-01-02_08-00-00_stage1_normal.vxr"};
    for (const std::string& name : names)
        fs::copy_file(dir.file("stage.vxr"), world.path("share/replays/" + name));
    const std::vector<std::string> newest_first = {names[2], names[0], names[1]};
    world.play_level("replay_choose() while true do wait_time(1) end", 0);
    EXPECT_EQ(world.text("table.concat(replay_list(), ' ')"),
              newest_first[0] + " " + newest_first[1] + " " + newest_first[2]);

    std::vector<std::string> chosen;
    for (int pass = 0; pass < 10 && chosen.empty(); ++pass)
        chosen = said_in_pass(world, "replay: ");
    ASSERT_STREQ(screen_row(the::engine().screen()).name, "REPLAYS");
    for (int down = 0; down < 2; ++down) {
        world.press(SDLK_DOWN);
        world.release(SDLK_DOWN);
        for (const std::string& name : said_in_pass(world, "replay: "))
            chosen.push_back(name);
    }
    // Each line names the replay, then what the chooser shows of it.
    for (std::string& line : chosen)
        line = line.substr(0, line.find(' '));
    EXPECT_EQ(chosen, newest_first);
}

// Headless runs (authors', CI's) neither read nor write what a player keeps:
// settings apply for the run, scores and replays stay in memory or are
// refused, and no folder is made.
TEST(GameFunctions, AHeadlessRunKeepsNothing) {
    CTestWorld world;
    const std::string folder = world.path("xdg");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    world.run("kept, why = settings_set('sound_volume', 40)");
    EXPECT_EQ(world.text("kept"), "false");
    EXPECT_EQ(world.text("why"), "headless runs keep no settings");
    EXPECT_EQ(world.text("settings_get('sound_volume')"), "40");
    EXPECT_EQ(the::world().sound.get_sound_volume(), 40);
    world.run("place, why = score_submit(500) second = score_submit(900)");
    EXPECT_EQ(world.number("place"), 1);
    EXPECT_EQ(world.number("second"), 1);
    EXPECT_EQ(world.text("why"), "headless runs keep no scores");
    EXPECT_EQ(world.number("scores_get(0, 2)[2].points"), 500);
    EXPECT_EQ(world.number("#scores_get(0, 3)"), 0);
    world.run("name, why = replay_save()");
    EXPECT_EQ(world.text("name"), "nil");
    EXPECT_EQ(world.text("why"), "headless runs keep no replays");
    EXPECT_EQ(world.number("#replay_list()"), 0);
    world.run("started, why = replay_watch('x.vxr')");
    EXPECT_EQ(world.text("started"), "false");
    EXPECT_FALSE(std::filesystem::exists(folder));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

// Menu keys: a tap counts even when let go within the pass, a held
// direction repeats after a delay, fire and cancel do not repeat, and a
// key that can be bound is named in the step it was pressed in.
TEST(GameFunctions, MenuKeysTapsRepeatsAndPressedKeys) {
    CTestWorld world;
    world.play_level("keys = {} named = {} while true do keys[#keys + 1] = menu_input() or '-' "
                     "named[#named + 1] = key_pressed() or '-' wait_time(1) end",
                     1);
    world.press(SDLK_DOWN);
    world.release(SDLK_DOWN);
    world.step();
    world.press(SDLK_z);
    world.step(3);
    world.release(SDLK_z);
    world.press(SDLK_UP);
    world.step(CMenuKeys::REPEAT_DELAY + CMenuKeys::REPEAT_EVERY);
    world.release(SDLK_UP);
    world.press(SDLK_SPACE);
    world.step();
    // From the pass of the tap on (the level's first passes saw nothing):
    // the repeat comes REPEAT_DELAY passes after the press.
    std::string keys = world.text("table.concat(keys, ' ')");
    keys = keys.substr(keys.find("down"));
    std::string expected = "down confirm - - up";
    for (int k = 1; k < CMenuKeys::REPEAT_DELAY; ++k)
        expected += " -";
    expected += " up - - - - -";
    EXPECT_EQ(keys, expected);
    std::string named = world.text("table.concat(named, ' ')");
    named = named.substr(named.find("down"));
    EXPECT_EQ(named.substr(0, 8), "down z -");
    EXPECT_EQ(named.substr(named.size() - 6), " space");
}

} // namespace
