// The menus of the shipped game, driven with real key events: the title
// screen's settings (a key binding and the volumes, kept across a restart of
// the program and played with), a finished stage's score on the title after
// a restart, a replay saved from the end-of-stage menu and watched from the
// title to the state the run had where it was saved, and the pause menu.
// The shipped scripts play, with a stage 1 that lasts two seconds.
//
// The title logs its screens under --debug ("screen: SETTINGS", "chosen:
// START", "title: 1. 00012345 2026-12-16"), which is how the test knows
// where it is. With
// VEXAL_SCREENSHOT_DIR set, the screenshots taken on the way are copied there
// (the README's pictures of the menus).
#include "engine/scores.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

using namespace testing_support;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// Two seconds of stage: the ship's fire is counted (into fired.txt every
// frame, written aside and renamed over so that no read finds it empty),
// then the stage is cleared with a score of 12345 and its menu offered.
const char* const QUICK_LEVEL = R"(
local fire = hero_fire
function hero_fire() fired = (fired or 0) + 1 fire() end
for frame = 1, 120 do
    local f = io.open("fired.tmp", "w") f:write(fired or 0) f:close()
    os.rename("fired.tmp", "fired.txt")
    wait_time(1)
end
score = 12345
stage_clear = true
engine_weapon_lockdown(1)
offer_play_again(20, true)
local f = io.open("ended.txt", "w") f:write("ended") f:close()
)";

class CMenuGame {
  public:
    explicit CMenuGame(const CTempDir& dir, std::vector<std::string> arguments = {})
        : dir(dir), game(dir.path(), {}, with_debug(std::move(arguments))) {}

    static std::vector<std::string> with_debug(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--debug");
        return arguments;
    }

    // How often the error stream holds the line.
    int count(const std::string& line) const {
        const std::string log = game.error_output();
        int found = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++found;
        return found;
    }

    // Waits until the error stream holds the line times times.
    bool wait_for(const std::string& line, int times = 1) {
        return wait_until([&] { return count(line) >= times; }, std::chrono::seconds(20));
    }

    // Taps each key, a few frames apart (one menu key a frame).
    void keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            game.key(name);
            std::this_thread::sleep_for(milliseconds(120));
        }
    }

    void hold(const std::string& name, milliseconds time) {
        game.key_down(name);
        std::this_thread::sleep_for(time);
        game.key_up(name);
    }

    // A screenshot, kept under name where VEXAL_SCREENSHOT_DIR says.
    void screenshot(const std::string& name) {
        const auto before = bitmaps();
        game.key("Print");
        std::string taken;
        ASSERT_TRUE(wait_until([&] {
            for (const auto& file : bitmaps())
                if (!before.count(file) && complete_bmp(file))
                    taken = file;
            return !taken.empty();
        }));
        if (const char* keep = std::getenv("VEXAL_SCREENSHOT_DIR"))
            fs::copy_file(taken, fs::path(keep) / (name + ".bmp"),
                          fs::copy_options::overwrite_existing);
        // A second screenshot within the same second would replace it.
        std::this_thread::sleep_for(milliseconds(1100));
    }

    std::set<std::string> bitmaps() const {
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().extension() == ".bmp")
                files.insert(entry.path().string());
        return files;
    }

    int quit() {
        game.key("Escape");
        return game.wait_exit();
    }

    const CTempDir& dir;
    CGameProcess game;
};

std::string shipped_data_with_quick_stage(const CTempDir& dir) {
    const std::string shipped = std::string(VEXAL_BUILD_DIR) + "/data/vexal";
    if (!fs::exists(shipped + "/title.luc"))
        return "the shipped data set is not built";
    fs::copy(shipped, dir.file("vexal"), fs::copy_options::recursive);
    std::ofstream(dir.file("vexal/level1.luc")) << QUICK_LEVEL;
    return "";
}

int read_number(const std::string& path) {
    std::ifstream in(path);
    int value = -1;
    in >> value;
    return value;
}

} // namespace

TEST(Menus, ABindingAndTheVolumesAreKeptAcrossARestartAndPlayedWith) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    {
        CMenuGame run(dir);
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(run.wait_for("screen: MAIN")) << run.game.error_output();
        run.keys({"Down", "Down", "Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: SETTINGS"));
        // Sound down twice, music once, then fire (the ninth entry) to Space.
        run.keys({"Left", "Left", "Down", "Left", "Down", "Down", "Down", "Down", "Down", "Down",
                  "Down", "z"});
        ASSERT_TRUE(run.wait_for("chosen: FIRE    PRESS A KEY"));
        run.screenshot("settings");
        run.keys({"space"});
        ASSERT_TRUE(run.wait_for("settings: key_fire = space"));
        EXPECT_EQ(run.quit(), 0);
    }
    const std::string settings = read_text(dir.file("config/vexal/settings"));
    EXPECT_NE(settings.find("sound_volume = 80\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("music_volume = 90\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("key_fire = space\n"), std::string::npos) << settings;

    CMenuGame run(dir);
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    run.keys({"Down", "Down", "Down", "Down", "space"}); // space confirms now
    ASSERT_TRUE(run.wait_for("screen: SETTINGS"));
    ASSERT_TRUE(run.wait_for("settings: sound_volume = 80"));
    ASSERT_TRUE(run.wait_for("settings: music_volume = 90"));
    run.keys({"x", "Up", "Up", "Up", "Up", "space"});
    ASSERT_TRUE(wait_until([&] { return read_number(dir.file("fired.txt")) == 0; }));
    // Z no longer fires; space does.
    run.hold("z", milliseconds(400));
    EXPECT_EQ(read_number(dir.file("fired.txt")), 0);
    run.hold("space", milliseconds(400));
    EXPECT_TRUE(wait_until([&] { return read_number(dir.file("fired.txt")) > 10; }));
    EXPECT_EQ(run.quit(), 0);
}

TEST(Menus, AFinishedStageScoresAndItsSavedReplayWatchedReachesTheSameState) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    {
        CMenuGame run(dir, {"--report", "first.json"});
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(run.wait_for("screen: MAIN")) << run.game.error_output();
        run.keys({"z"});
        // A little play to replay: moving, firing, pausing on the way.
        run.game.key_down("z");
        run.hold("Left", milliseconds(300));
        run.game.key_up("z");
        run.keys({"Pause", "Down"});
        run.screenshot("pause");
        run.keys({"Up", "z"}); // resume
        run.hold("Right", milliseconds(200));
        ASSERT_TRUE(wait_until([&] { return fs::exists(dir.file("ended.txt")); }));
        std::this_thread::sleep_for(milliseconds(600)); // the menu comes 20 frames later
        // Up wraps to the last entry (TITLE); once more, SAVE REPLAY.
        run.keys({"Up", "Up", "z"});
        ASSERT_TRUE(wait_until([&] {
            return fs::exists(dir.file("share/vexal/replays")) &&
                   !fs::is_empty(dir.file("share/vexal/replays"));
        }));
        run.keys({"Down", "z"});
        ASSERT_TRUE(run.wait_for("title: 1. 00012345  " + today()));
        run.keys({"Down", "Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: SAVED REPLAYS"));
        // Watched to its end, the replay goes back to the title, which
        // draws its main screen anew.
        const int drawn = run.count("screen: MAIN");
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("screen: MAIN", drawn + 1));
        EXPECT_EQ(run.quit(), 0);
    }
    const std::string scores = read_text(dir.file("share/vexal/scores"));
    EXPECT_NE(scores.find("score 1 2 12345 " + today() + "\n"), std::string::npos) << scores;

    // Where the replay was saved and where its watching ended, the world
    // is the same.
    const std::string report = read_text(dir.file("first.json"));
    std::smatch saved, watched;
    const std::string entry =
        R"re(\{"stage": 1, "difficulty": 2, "how": "HOW", "frames": (\d+), )re"
        R"re("state_hash": "([0-9a-f]+)"\})re";
    ASSERT_TRUE(std::regex_search(
        report, saved, std::regex(std::regex_replace(entry, std::regex("HOW"), "saved"))))
        << report;
    ASSERT_TRUE(std::regex_search(
        report, watched, std::regex(std::regex_replace(entry, std::regex("HOW"), "watched"))))
        << report;
    EXPECT_GT(std::stoi(saved[1]), 120);
    EXPECT_EQ(saved[1], watched[1]) << report;
    EXPECT_EQ(saved[2], watched[2]);
    // Played headless with --replay, the saved file gives that state too.
    const fs::path replay = fs::directory_iterator(dir.file("share/vexal/replays"))->path();
    run_command("cd '" + dir.path() + "' && '" + VEXAL_BINARY + "' --headless --replay '" +
                replay.string() + "' --report replayed.json 2>/dev/null");
    EXPECT_EQ(report_field(read_text(dir.file("replayed.json")), "state_hash"),
              "\"" + saved[2].str() + "\"");

    // After a restart of the program the title shows the score.
    CMenuGame run(dir);
    ASSERT_TRUE(run.game.find_window());
    EXPECT_TRUE(run.wait_for("title: 1. 00012345  " + today()));
    // Some bullets drift behind the menu by now.
    std::this_thread::sleep_for(milliseconds(1500));
    run.screenshot("title");
    EXPECT_EQ(run.quit(), 0);
}

// The stage select offers the stages reached before (kept with the scores):
// stage 2 is chosen on the title and played, with its own ground.
TEST(Menus, TheStageSelectOffersTheStagesReachedBefore) {
    CTempDir dir;
    const std::string shipped = std::string(VEXAL_BUILD_DIR) + "/data/vexal";
    ASSERT_TRUE(fs::exists(shipped + "/level2.luc")) << "the shipped data set is not built";
    fs::copy(shipped, dir.file("vexal"), fs::copy_options::recursive);
    fs::create_directories(dir.file("share/vexal"));
    std::ofstream(dir.file("share/vexal/scores")) << "reached 2\n";
    CMenuGame run(dir, {"--report", "report.json"});
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    run.keys({"Down", "Right", "Right"}); // no stage 3 reached: stays at 2
    ASSERT_TRUE(run.wait_for("chosen: STAGE  < 2 >", 2));
    EXPECT_EQ(run.count("chosen: STAGE  < 3 >"), 0);
    run.keys({"Up", "z"});
    // The first lancers are on the field some seconds in.
    run.game.key_down("z");
    std::this_thread::sleep_for(std::chrono::seconds(7));
    run.screenshot("stage2");
    run.game.key_up("z");
    EXPECT_EQ(run.quit(), 0);
    const std::string report = read_text(dir.file("report.json"));
    EXPECT_EQ(report_field(report, "stage"), "2") << report;
    EXPECT_EQ(report_field(report, "script_errors"), "0") << run.game.error_output();
}
