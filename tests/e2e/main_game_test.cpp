// The main game and practice on the shipped game, played with real key
// events: START plays stage 1 to the last in one run, carrying the score,
// the lives and the bombs, and ends on ALL CLEAR with one score in the main
// game's table (stages of a few seconds on the shipped hero script); the
// shipped stages themselves, played through by a ship that cannot be hit,
// reach ALL CLEAR; PRACTICE starts stage 3 at a boss phase, and the replay
// saved there plays to the same state, watched and headless.
//
// As in menus_test.cpp, the tests follow the lines --debug logs ("screen:
// ALL CLEAR", "chosen: START", "mark: boss2 at step 8260").
#include "input/recording.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

const std::string BUILD_DIR = VEXAL_BUILD_DIR;

// A stage of a second and a half on the shipped hero script: it writes what
// it carried in (game_carried) into carriedN.txt, scores 1000 times its
// number and is cleared as the shipped stages are (the bonus for the lives
// left, then game_end). Stage 1 costs the ship a life first.
const char* const QUICK_STAGE = R"(
wait_time(2)
if game_stage() == 1 then hero_die() end
local carried = {game_carried()}
local f = io.open("carried.tmp", "w")
for k = 1, 4 do f:write(tostring(carried[k]), k < 4 and " " or "") end
f:close()
os.rename("carried.tmp", "carried" .. game_stage() .. ".txt")
wait_time(90)
score_add(1000 * game_stage())
stage_clear = true
engine_weapon_lockdown(1)
stage_clear_summary()
)";

// The shipped data set in dir/vexal.
void copy_shipped(const CTempDir& dir) {
    fs::copy(BUILD_DIR + "/data/vexal", dir.file("vexal"), fs::copy_options::recursive);
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The game in a window under --debug, followed by what it logs.
class CLoggedGame {
  public:
    CLoggedGame(const CTempDir& dir, std::vector<std::string> arguments)
        : game(dir.path(), {}, with_debug(std::move(arguments))) {}

    static std::vector<std::string> with_debug(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--debug");
        return arguments;
    }

    int count(const std::string& line) const {
        const std::string log = game.error_output();
        int found = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++found;
        return found;
    }

    bool wait_for(const std::string& line, seconds timeout = seconds(20)) {
        return wait_until([&] { return count(line) >= 1; }, timeout);
    }

    // Taps each key, a few frames apart (one menu key a frame).
    void keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            game.key(name);
            std::this_thread::sleep_for(milliseconds(120));
        }
    }

    int quit() {
        game.key("Escape");
        return game.wait_exit();
    }

    CGameProcess game;
};

// A stage's run in a report: its frames and state hash, "" when missing.
std::pair<std::string, std::string> stage_run(const std::string& report, int stage,
                                              const std::string& how) {
    std::smatch found;
    const std::regex entry("\\{\"stage\": " + std::to_string(stage) +
                           ", \"difficulty\": \\d, \"how\": \"" + how +
                           "\"[^}]*, \"frames\": (\\d+), \"state_hash\": \"([0-9a-f]+)\"\\}");
    if (!std::regex_search(report, found, entry))
        return {"", ""};
    return {found[1], found[2]};
}

} // namespace

// START on the title plays stages 1, 2 and 3 in one run: each stage starts
// with the score, lives and bombs the one before ended with (a life lost
// and a bomb set off in stage 1 stay spent), the last one cleared is ALL
// CLEAR, never STAGE CLEAR, and the run's score, bonuses and all, is the one
// score in the table, the main game's, shown on the title. Every stage
// counts as reached.
TEST(MainGame, StartPlaysEveryStageInOneRunToAllClearWithOneScore) {
    CTempDir dir;
    copy_shipped(dir);
    for (int stage = 1; stage <= 3; ++stage)
        std::ofstream(dir.file("vexal/level" + std::to_string(stage) + ".luc")) << QUICK_STAGE;
    {
        CLoggedGame run(dir, {});
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(run.wait_for("screen: MAIN")) << run.game.error_output();
        ASSERT_TRUE(run.wait_for("chosen: START"));
        run.keys({"z"});
        ASSERT_TRUE(wait_until([&] { return fs::exists(dir.file("carried1.txt")); }))
            << run.game.error_output();
        run.keys({"Control_L"}); // a bomb: 3 in stock after the life lost, 2 left
        ASSERT_TRUE(run.wait_for("screen: NAME ENTRY", seconds(30))) << run.game.error_output();
        run.keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "r",
                  "u", "n"});
        ASSERT_TRUE(run.wait_for("name: RUN"));
        run.keys({"Return"});
        ASSERT_TRUE(run.wait_for("screen: ALL CLEAR")) << run.game.error_output();
        run.keys({"Down", "Down"});
        ASSERT_TRUE(run.wait_for("chosen: TITLE"));
        run.keys({"z"});
        // Back on the title: the main game's best, at its difficulty.
        EXPECT_TRUE(run.wait_for("title: 1. 00066000 RUN        " + today()))
            << run.game.error_output();
        EXPECT_EQ(run.count("screen: STAGE CLEAR"), 0);
        EXPECT_EQ(run.quit(), 0);
    }
    // Stage 1 started afresh; 21,000 = 1,000 + two lives left of bonus.
    EXPECT_EQ(read_text(dir.file("carried1.txt")), "nil nil nil nil");
    EXPECT_EQ(read_text(dir.file("carried2.txt")), "21000 2 0 2");
    EXPECT_EQ(read_text(dir.file("carried3.txt")), "43000 2 0 2");
    const std::string scores = read_text(dir.file("share/vexal/scores"));
    EXPECT_NE(scores.find("reached 3\n"), std::string::npos) << scores;
    EXPECT_NE(scores.find("game 2 66000 " + today() + " RUN\n"), std::string::npos) << scores;
    std::smatch entry;
    const std::regex any_score("(^|\\n)(game|score|practice) ");
    int entries = 0;
    for (auto at = scores.cbegin(); std::regex_search(at, scores.cend(), entry, any_score);
         at = entry[0].second)
        ++entries;
    EXPECT_EQ(entries, 1) << scores;
}

// The shipped stages, one after the other, in one run: a ship that cannot
// be hit (--god), idle, plays the main game headless, stage 1, 2 and 3
// through, to ALL CLEAR; a stage the run failed to go on to would end it at
// STAGE CLEAR.
TEST(MainGame, TheShippedStagesPlayThroughToAllClearInOneRun) {
    CTempDir dir;
    copy_shipped(dir);
    const SHeadlessRun run =
        run_headless(dir.path(), "", "--headless --god --debug --seed 1 --frames 40000");
    EXPECT_NE(run.errors.find("screen: ALL CLEAR"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("screen: STAGE CLEAR"), std::string::npos) << run.errors;
    for (int stage = 1; stage <= 3; ++stage)
        EXPECT_NE(stage_run(run.report, stage, "played").first, "") << stage << run.report;
    EXPECT_LT(std::stoi(report_field(run.report, "frames")), 40000);
}

// PRACTICE on the title: stage 3 (reached before), from its second boss
// phase (a mark it was seen to make), on normal. The stage plays unseen up to
// the mark, then the phase is played with fire held until the game is lost;
// the replay saved from GAME OVER says practice and the mark, and watched
// from the chooser and replayed headless it reaches the state the run had
// where it was saved. Its score is practice's, apart from the main game's.
TEST(Practice, StartsStage3AtABossPhaseAndItsReplayPlaysTheSame) {
    CTempDir dir;
    copy_shipped(dir);
    fs::create_directories(dir.file("share/vexal"));
    std::ofstream(dir.file("share/vexal/scores"))
        << "reached 3\nmarks 3 wave1 wave2 wave3 midboss wave4 boss1 boss2 boss3\n";
    std::string replay;
    {
        CLoggedGame run(dir, {"--report", "first.json"});
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(run.wait_for("screen: MAIN")) << run.game.error_output();
        run.keys({"Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: PRACTICE"));
        run.keys({"Right", "Right"});
        ASSERT_TRUE(run.wait_for("chosen: STAGE  < 3 >"));
        run.keys({"Down", "Right", "Right", "Right", "Right", "Right", "Right", "Right"});
        ASSERT_TRUE(run.wait_for("chosen: FROM  < BOSS2 >")) << run.game.error_output();
        run.keys({"Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("mark: boss2 at step")) << run.game.error_output();
        // Marks of the phases before it were made unseen, on the way.
        EXPECT_EQ(run.count("mark: boss1 at step"), 1);
        run.game.key_down("z");
        // A score that makes the table asks for a name first.
        const bool lost = wait_until(
            [&] { return run.count("screen: GAME OVER") + run.count("screen: NAME ENTRY") > 0; },
            seconds(40));
        run.game.key_up("z");
        ASSERT_TRUE(lost) << run.game.error_output();
        if (run.count("screen: NAME ENTRY") > 0) {
            run.keys({"Return"});
            ASSERT_TRUE(run.wait_for("screen: GAME OVER")) << run.game.error_output();
        }
        ASSERT_TRUE(run.wait_for("chosen: PLAY AGAIN"));
        run.keys({"Down", "z"});
        const std::string folder = dir.file("share/vexal/replays");
        ASSERT_TRUE(wait_until([&] { return fs::exists(folder) && !fs::is_empty(folder); }));
        replay = fs::directory_iterator(folder)->path().string();
        run.keys({"Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: MAIN"));
        run.keys({"Down", "Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: REPLAYS"));
        ASSERT_TRUE(run.wait_for("replay: ")) << run.game.error_output();
        EXPECT_EQ(run.count("P3  NORMAL"), 1) << run.game.error_output();
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("chosen: WATCH"));
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("screen: REPLAY END", seconds(40))) << run.game.error_output();
        EXPECT_EQ(run.quit(), 0);
    }
    EXPECT_NE(replay.find("_stage3-boss2_normal"), std::string::npos) << replay;
    SRecordingSummary summary;
    std::string error;
    ASSERT_TRUE(summarise_recording(replay, summary, error)) << error;
    EXPECT_TRUE(summary.info.practice);
    EXPECT_EQ(summary.info.start_mark, "boss2");
    EXPECT_EQ(summary.info.stage, 3u);

    const std::string report = read_text(dir.file("first.json"));
    const auto saved = stage_run(report, 3, "saved");
    ASSERT_NE(saved.first, "") << report;
    EXPECT_EQ(stage_run(report, 3, "watched"), saved) << report;
    fs::copy_file(replay, dir.file("saved.vxr"));
    const SHeadlessRun headless = run_headless(dir.path(), "", "--headless --replay saved.vxr");
    EXPECT_EQ(report_field(headless.report, "frames"), saved.first) << headless.errors;
    EXPECT_EQ(report_field(headless.report, "state_hash"), "\"" + saved.second + "\"");

    const std::string scores = read_text(dir.file("share/vexal/scores"));
    EXPECT_EQ(scores.find("game "), std::string::npos) << scores;
}
