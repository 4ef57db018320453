// Every row of the table of screens (session/screens.h) walked with real key
// events on the shipped game: the title and its settings (a key binding,
// the volumes and the frame rate hidden, kept across a restart of the
// program and played with); the practice menu's stages, and the stages a
// cleared stage reaches (one started with --stage reaches none); the
// difficulty given on the command line as the title's first choice; a
// practised stage's name entry (typed letter by letter), its menu, the
// replay saved there once and watched from the replay chooser through its
// pause and its end menu, the name and the score in practice after a
// restart (the main game and the rest of practice: main_game_test.cpp); a
// lost game
// that stands still, refuses Pause and plays again; the pause menu over a
// stage started with --stage, whose QUIT TO TITLE reaches the title; the
// chooser hiding the title, deleting a replay only once asked and
// confirmed, and answering at once over a folder of large replays; and a
// bomb. The shipped scripts play, with stages of a few seconds.
//
// The title script and the engine log their screens under --debug
// ("screen: GAME OVER", "chosen: PLAY AGAIN", "replay: ...", "name: ACE",
// "title: 1. 00012345 ACE 2026-12-16"), which is how the tests know where
// they are: they wait for those lines, never for a fixed time. With
// VEXAL_SCREENSHOT_DIR set, the screenshots taken on the way are copied
// there (the README's pictures of the menus).
#include "input/recording.h"
#include "session/scores.h"
#include "session/screens.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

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

// Fires fast bullets at the ship (grazes score nothing here, so the score
// stays 0 and asks for no name) and writes
// "frame lives" into state.txt after every frame, aside and renamed over.
const char* const DEADLY_LEVEL = R"(
function hero_graze() end
enbullet_create_proto("bullets.png", 4, 0, 0.65)
while true do
    if engine_get_frame() % 4 == 0 then
        enbullet_create_hero(0, 192, 440, 9, 0)
        enbullet_create_hero(0, 60, 440, 9, 0)
    end
    local f = io.open("state.tmp", "w")
    f:write(engine_get_frame(), " ", lives)
    f:close()
    os.rename("state.tmp", "state.txt")
    wait_time(1)
end
)";

// A ring of still bullets round the ship and a few far away; "bullets
// bombs" into state.txt after every frame.
const char* const BOMB_LEVEL = R"(
local p = enbullet_create_proto("bullets.png", 2, 0, 0.65)
for k = 0, 35 do
    local a = math.rad(k * 10)
    enbullet_create(p, 192 + 70 * math.cos(a), 100 + 70 * math.sin(a), 0, 0)
end
for k = 0, 5 do enbullet_create(p, 20 + 60 * k, 430, 0, 0) end
while true do
    local f = io.open("state.tmp", "w")
    f:write(enbullet_count(), " ", bomb_stock())
    f:close()
    os.rename("state.tmp", "state.txt")
    wait_time(1)
end
)";

// Two numbers of state.txt.
std::pair<int, int> state_of(const CTempDir& dir) {
    std::ifstream in(dir.file("state.txt"));
    std::pair<int, int> state{-1, -1};
    in >> state.first >> state.second;
    return state;
}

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

    // The rest of the last line of the error stream that starts with
    // prefix, once there are times such lines ("" until then).
    std::string last_said(const std::string& prefix, int times = 1) const {
        std::istringstream log(game.error_output());
        std::string last;
        int found = 0;
        for (std::string line; std::getline(log, line);)
            if (line.rfind(prefix, 0) == 0)
                last = line.substr(prefix.size()), ++found;
        return found >= times ? last : "";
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
        // Sound down twice, music once, the frame rate hidden, then fire
        // (the tenth entry) to Space.
        run.keys({"Left", "Left", "Down", "Left", "Down", "Down", "Down"});
        ASSERT_TRUE(run.wait_for("chosen: FRAME RATE SHOWN"));
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("settings: show_frame_rate = 0"));
        run.keys({"Down", "Down", "Down", "Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("chosen: FIRE PRESS A KEY"));
        run.screenshot("settings");
        run.keys({"space"});
        ASSERT_TRUE(run.wait_for("settings: key_fire = space"));
        EXPECT_EQ(run.quit(), 0);
    }
    const std::string settings = read_text(dir.file("config/vexal/settings"));
    EXPECT_NE(settings.find("sound_volume = 80\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("music_volume = 90\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("key_fire = space\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("show_frame_rate = 0\n"), std::string::npos) << settings;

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

// Practice offers the stages the main game reached before (kept with the
// scores): stage 2 is chosen and played, with its own ground.
TEST(Menus, PracticeOffersTheStagesReachedBefore) {
    CTempDir dir;
    const std::string shipped = std::string(VEXAL_BUILD_DIR) + "/data/vexal";
    ASSERT_TRUE(fs::exists(shipped + "/level2.luc")) << "the shipped data set is not built";
    fs::copy(shipped, dir.file("vexal"), fs::copy_options::recursive);
    fs::create_directories(dir.file("share/vexal"));
    std::ofstream(dir.file("share/vexal/scores")) << "reached 2\n";
    CMenuGame run(dir, {"--report", "report.json"});
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    run.keys({"Down", "z"});
    ASSERT_TRUE(run.wait_for("screen: PRACTICE"));
    run.keys({"Right", "Right"}); // no stage 3 reached: stays at 2
    ASSERT_TRUE(run.wait_for("chosen: STAGE  < 2 >", 2));
    EXPECT_EQ(run.count("chosen: STAGE  < 3 >"), 0);
    run.keys({"Down", "Down", "Down", "z"});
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

// PLAYING, PAUSED, GAME OVER and the way to TITLE from a stage started with
// --stage: the pause menu's entries; a lost game stands still (no step, no
// score), refuses Pause, and PLAY AGAIN plays afresh; QUIT TO TITLE reaches
// the title although the game started on a stage.
TEST(Screens, ALostGameStandsStillRefusesPauseAndPlaysAgain) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    std::ofstream(dir.file("vexal/level1.luc")) << DEADLY_LEVEL;
    CMenuGame run(dir, {"--stage", "1"});
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(wait_until([&] { return state_of(dir).first > 0; }));
    run.keys({"Pause"});
    ASSERT_TRUE(run.wait_for("screen: PAUSED"));
    ASSERT_TRUE(run.wait_for("chosen: RESUME"));
    run.keys({"Down"});
    ASSERT_TRUE(run.wait_for("chosen: RESTART STAGE"));
    run.keys({"x"}); // cancel resumes
    ASSERT_TRUE(run.wait_for("screen: PLAYING", 1));
    // Fire held through the end: that press chooses nothing.
    run.game.key_down("z");
    ASSERT_TRUE(run.wait_for("screen: GAME OVER"));
    ASSERT_TRUE(run.wait_for("chosen: PLAY AGAIN"));
    const auto over = state_of(dir);
    EXPECT_EQ(over.second, 0);
    run.keys({"Pause", "Pause"});
    run.screenshot("game_over");
    // The world stands still under the menu, and Pause opened nothing.
    EXPECT_EQ(state_of(dir), over);
    EXPECT_EQ(run.count("screen: PAUSED"), 1);
    EXPECT_EQ(run.count("screen: PLAYING"), 1);
    run.game.key_up("z");
    run.keys({"z"}); // PLAY AGAIN
    ASSERT_TRUE(run.wait_for("screen: PLAYING", 2));
    ASSERT_TRUE(wait_until([&] {
        const auto fresh = state_of(dir);
        return fresh.first > 0 && fresh.first < over.first && fresh.second == 3;
    }));
    run.keys({"Pause", "Down", "Down"});
    ASSERT_TRUE(run.wait_for("chosen: QUIT TO TITLE")) << run.game.error_output();
    run.keys({"z"});
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    EXPECT_EQ(run.quit(), 0);
    // A score of nothing is no high score: the table keeps none.
    EXPECT_EQ(read_text(dir.file("share/vexal/scores")).find("score "), std::string::npos);
}

// PRACTICE, STAGE CLEAR, NAME ENTRY, REPLAYS, WATCHING, its pause and REPLAY
// END: a practised stage cleared with a new high score asks for a name (the
// kept one first), the score goes into the stage's table with it, the
// replay saved from the stage's menu is listed in the chooser and watched to
// its end, whose menu goes back to the title; the name and score are in
// practice after a restart, and the name entry starts from the name kept.
// The watched replay reaches the state the run had where it was saved.
TEST(Screens, AClearedStageKeepsANamedScoreAndItsReplayPlaysFromTheChooser) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    // The main game has reached stage 2: a practised stage 1 offers it next.
    fs::create_directories(dir.file("share/vexal"));
    std::ofstream(dir.file("share/vexal/scores")) << "reached 2\n";
    {
        CMenuGame run(dir, {"--report", "first.json"});
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(run.wait_for("screen: MAIN")) << run.game.error_output();
        run.keys({"Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: PRACTICE"));
        run.keys({"Down", "Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: NAME ENTRY")) << run.game.error_output();
        ASSERT_TRUE(run.wait_for("name: PLAYER"));
        run.keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "a",
                  "c", "e"});
        ASSERT_TRUE(run.wait_for("name: ACE"));
        run.screenshot("name_entry");
        run.keys({"Return"});
        ASSERT_TRUE(run.wait_for("screen: STAGE CLEAR"));
        ASSERT_TRUE(run.wait_for("chosen: NEXT STAGE"));
        run.keys({"Down", "Down"});
        ASSERT_TRUE(run.wait_for("chosen: SAVE REPLAY"));
        run.keys({"z"});
        ASSERT_TRUE(wait_until([&] {
            return fs::exists(dir.file("share/vexal/replays")) &&
                   !fs::is_empty(dir.file("share/vexal/replays"));
        }));
        run.keys({"Down"});
        ASSERT_TRUE(run.wait_for("chosen: TITLE"));
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("screen: MAIN"));
        run.keys({"Down", "z"});
        ASSERT_TRUE(run.wait_for("title: 1. 00012345 ACE        " + today()));
        run.screenshot("scores");
        run.keys({"x", "Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("screen: REPLAYS"));
        ASSERT_TRUE(run.wait_for("replay: "));
        run.screenshot("replays");
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("chosen: WATCH"));
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("screen: WATCHING"));
        run.keys({"Pause"});
        ASSERT_TRUE(run.wait_for("chosen: RESUME"));
        run.keys({"Down"});
        ASSERT_TRUE(run.wait_for("chosen: STOP WATCHING"));
        run.keys({"Up", "Pause"}); // Pause again resumes
        ASSERT_TRUE(run.wait_for("screen: WATCHING", 2));
        ASSERT_TRUE(run.wait_for("screen: REPLAY END"));
        ASSERT_TRUE(run.wait_for("chosen: WATCH AGAIN"));
        run.keys({"Down"});
        ASSERT_TRUE(run.wait_for("chosen: TITLE", 2));
        const int drawn = run.count("screen: MAIN");
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("screen: MAIN", drawn + 1));
        EXPECT_EQ(run.quit(), 0);
    }
    EXPECT_NE(
        read_text(dir.file("share/vexal/scores")).find("score 1 2 12345 " + today() + " ACE\n"),
        std::string::npos);
    EXPECT_NE(read_text(dir.file("config/vexal/settings")).find("name = ACE\n"), std::string::npos);
    // Where the replay was saved and where its watching ended, the world is
    // the same.
    const std::string report = read_text(dir.file("first.json"));
    std::smatch saved, watched;
    const std::string entry =
        R"re(\{"stage": 1, "difficulty": 2, "how": "HOW", "end": "cleared", "screen": "[A-Z ]+", )re"
        R"re("frames": (\d+), )re"
        R"re("state_hash": "([0-9a-f]+)"\})re";
    ASSERT_TRUE(std::regex_search(
        report, saved, std::regex(std::regex_replace(entry, std::regex("HOW"), "saved"))))
        << report;
    ASSERT_TRUE(std::regex_search(
        report, watched, std::regex(std::regex_replace(entry, std::regex("HOW"), "watched"))))
        << report;
    EXPECT_EQ(saved[1], watched[1]) << report;
    EXPECT_EQ(saved[2], watched[2]);

    // After a restart of the program: the named score on the title, and the
    // next name entry starts from the kept name.
    CMenuGame run(dir);
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    run.keys({"Down", "z"});
    EXPECT_TRUE(run.wait_for("title: 1. 00012345 ACE        " + today()));
    run.keys({"Down", "Down", "Down", "z"});
    ASSERT_TRUE(run.wait_for("screen: NAME ENTRY"));
    EXPECT_TRUE(run.wait_for("name: ACE"));
    EXPECT_EQ(run.quit(), 0);
}

// A name typed with its letters, X and Z among them (the keyboard's cancel
// and fire elsewhere), after Backspace rubbed out the kept one; Return ends
// it there (and switches nothing to full screen). SAVE REPLAY chosen twice
// saves the stage once, then reads REPLAY SAVED; the message naming the
// replay wraps to lines that fit the field. The stage is practised, so that
// it ends alone.
TEST(Screens, ANameIsTypedLetterByLetterAndAReplayIsSavedOnce) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    const std::string replays = dir.file("share/vexal/replays");
    CMenuGame run(dir);
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN")) << run.game.error_output();
    run.keys({"Down", "z"});
    ASSERT_TRUE(run.wait_for("screen: PRACTICE"));
    run.keys({"Down", "Down", "Down", "z"});
    ASSERT_TRUE(run.wait_for("screen: NAME ENTRY")) << run.game.error_output();
    ASSERT_TRUE(run.wait_for("name: PLAYER"));
    run.keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    ASSERT_TRUE(run.wait_for("name: \n"));
    run.keys({"m", "a", "x", "i"});
    ASSERT_TRUE(run.wait_for("name: MAXI\n")) << run.game.error_output();
    run.keys({"Return"});
    ASSERT_TRUE(run.wait_for("screen: STAGE CLEAR"));
    EXPECT_FALSE(screen_covered());
    // No NEXT STAGE: the main game has not reached stage 2.
    run.keys({"Down"});
    ASSERT_TRUE(run.wait_for("chosen: SAVE REPLAY")) << run.game.error_output();
    run.keys({"z"});
    ASSERT_TRUE(run.wait_for("chosen: REPLAY SAVED"));
    // Chosen again: nothing new. The key after it shows it was taken.
    run.keys({"z", "Down"});
    ASSERT_TRUE(run.wait_for("chosen: TITLE"));
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(replays))
        saved.push_back(entry.path().filename().string());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(run.count("message: SAVED\n"), 1);
    EXPECT_EQ(run.count("message: " + saved[0] + "\n"), 1);
    std::istringstream log(run.game.error_output());
    for (std::string line; std::getline(log, line);)
        if (line.rfind("message: ", 0) == 0) {
            EXPECT_LE(line.size() - 9, MENU_LINE) << line;
        }
    run.screenshot("replay_saved");
    run.keys({"z"});
    ASSERT_TRUE(run.wait_for("screen: MAIN", 2));
    run.keys({"Down", "z"});
    ASSERT_TRUE(run.wait_for("title: 1. 00012345 MAXI       " + today()));
    EXPECT_EQ(run.quit(), 0);
    EXPECT_NE(
        read_text(dir.file("share/vexal/scores")).find("score 1 2 12345 " + today() + " MAXI\n"),
        std::string::npos);
    EXPECT_NE(read_text(dir.file("config/vexal/settings")).find("name = MAXI\n"),
              std::string::npos);
}

// --difficulty without --stage: the title offers it first and a game
// started there plays at it, whatever difficulty is kept (which stays). The
// data set's only stage is the quick one, so the main game ends with it.
TEST(Screens, TheDifficultyGivenIsTheTitlesFirstChoice) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    fs::remove(dir.file("vexal/level2.luc"));
    fs::remove(dir.file("vexal/level3.luc"));
    fs::create_directories(dir.file("config/vexal"));
    std::ofstream(dir.file("config/vexal/settings")) << "difficulty = 1\n";
    {
        CMenuGame run(dir, {"--difficulty", "2", "--report", "report.json"});
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(run.wait_for("screen: MAIN"));
        run.keys({"Down", "Down"});
        ASSERT_TRUE(run.wait_for("chosen: DIFFICULTY  < NORMAL >"));
        run.keys({"Up", "Up", "z"});
        ASSERT_TRUE(run.wait_for("screen: NAME ENTRY")) << run.game.error_output();
        run.keys({"Return"});
        ASSERT_TRUE(run.wait_for("screen: ALL CLEAR"));
        run.keys({"Down", "Down"});
        ASSERT_TRUE(run.wait_for("chosen: TITLE"));
        const int drawn = run.count("screen: MAIN");
        const int normal = run.count("chosen: DIFFICULTY  < NORMAL >");
        run.keys({"z"});
        // Back on the title, the same difficulty.
        ASSERT_TRUE(run.wait_for("screen: MAIN", drawn + 1));
        run.keys({"Down", "Down"});
        ASSERT_TRUE(run.wait_for("chosen: DIFFICULTY  < NORMAL >", normal + 1));
        EXPECT_EQ(run.count("< EASY >"), 0);
        EXPECT_EQ(run.quit(), 0);
    }
    const std::string report = read_text(dir.file("report.json"));
    EXPECT_NE(report.find(R"({"stage": 1, "difficulty": 2, "how": "played")"), std::string::npos)
        << report;
    EXPECT_NE(read_text(dir.file("share/vexal/scores")).find("game 2 12345 "), std::string::npos);
    EXPECT_NE(read_text(dir.file("config/vexal/settings")).find("difficulty = 1\n"),
              std::string::npos);
}

// A stage is reached by clearing the reached one before it from the
// title: --stage 2 played and cleared leaves the kept "reached" as it was,
// and so does --stage 1 (a reached stage, but not started from the title);
// the main game's stage 1 cleared reaches stage 2. The data set has two
// quick stages.
TEST(Screens, OnlyAClearedReachedStageReachesTheNext) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    fs::copy_file(dir.file("vexal/level1.luc"), dir.file("vexal/level2.luc"),
                  fs::copy_options::overwrite_existing);
    fs::remove(dir.file("vexal/level3.luc"));
    const std::string scores = dir.file("share/vexal/scores");
    for (const char* stage : {"2", "1"}) {
        SCOPED_TRACE(stage);
        {
            CMenuGame run(dir, {"--stage", stage});
            ASSERT_TRUE(run.game.find_window());
            ASSERT_TRUE(run.wait_for("screen: NAME ENTRY")) << run.game.error_output();
            run.keys({"Return"});
            ASSERT_TRUE(run.wait_for("screen: STAGE CLEAR"));
            EXPECT_EQ(run.quit(), 0);
        }
        // The score is kept; no stage beyond the first is reached.
        ASSERT_NE(read_text(scores).find("score " + std::string(stage) + " 2 12345 "),
                  std::string::npos)
            << read_text(scores);
        EXPECT_NE(read_text(scores).find("reached 1\n"), std::string::npos) << read_text(scores);
        // Nor is the stage kept as the one practised last.
        EXPECT_EQ(read_text(dir.file("config/vexal/settings")).find("stage = 2"),
                  std::string::npos);
    }
    CMenuGame run(dir);
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    // Practice offers stage 1 alone.
    run.keys({"Down", "z"});
    ASSERT_TRUE(run.wait_for("screen: PRACTICE"));
    run.keys({"Right"});
    ASSERT_TRUE(run.wait_for("chosen: STAGE  < 1 >", 2));
    EXPECT_EQ(run.count("STAGE  < 2 >"), 0);
    run.keys({"x"});
    ASSERT_TRUE(run.wait_for("screen: MAIN", 2));
    run.keys({"Up", "z"});
    ASSERT_TRUE(run.wait_for("screen: NAME ENTRY")) << run.game.error_output();
    run.keys({"Return"});
    ASSERT_TRUE(run.wait_for("screen: ALL CLEAR"));
    EXPECT_NE(read_text(scores).find("reached 2\n"), std::string::npos) << read_text(scores);
    EXPECT_EQ(run.quit(), 0);
}

// The chooser and its question are screens of their own: nothing of the
// title under them shows, so they look the same over a title with five
// scores (whose lines stood where WATCH, DELETE and BACK stand) and over
// one with none.
TEST(Screens, TheReplayChooserHidesTheTitleUnderIt) {
    std::vector<SPicture> seen[2];
    for (int scored = 0; scored < 2; ++scored) {
        SCOPED_TRACE(scored ? "five scores" : "no scores");
        CTempDir dir;
        ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
        const std::string folder = dir.file("share/vexal/replays");
        fs::create_directories(folder);
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && env -u DISPLAY '" + VEXAL_BINARY +
                              "' --headless --frames 30 --stage 1 --seed 7 --record '" + folder +
                              "/2027-01-01_10-00-00_stage1_normal.vxr' 2>/dev/null; echo $?"),
                  "0\n");
        if (scored) {
            std::ofstream out(dir.file("share/vexal/scores"));
            for (int k = 1; k <= 5; ++k)
                out << "game 2 " << k * 11111 << " 2026-12-1" << k << " ACE" << k << "\n";
        }
        CMenuGame run(dir);
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(run.wait_for("screen: MAIN"));
        if (scored) {
            ASSERT_TRUE(run.wait_for("title: ", 5));
        }
        run.keys({"Down", "Down", "Down", "z"});
        ASSERT_TRUE(run.wait_for("replay: 2027-01-01_10-00-00_stage1_normal.vxr P1  NORMAL"))
            << run.game.error_output();
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("chosen: WATCH"));
        for (const std::string& name : {std::string("chooser"), std::string("question")}) {
            if (name == "question") {
                run.keys({"Down", "z"});
                ASSERT_TRUE(run.wait_for("chosen: NO"));
            }
            const auto before = run.bitmaps();
            run.screenshot(scored ? name : name + "_unscored");
            for (const std::string& file : run.bitmaps())
                if (!before.count(file))
                    seen[scored].push_back(picture_of(SDL_LoadBMP(file.c_str())));
        }
        EXPECT_EQ(run.quit(), 0);
    }
    ASSERT_EQ(seen[0].size(), 2u);
    ASSERT_EQ(seen[1].size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "the chooser" : "its question");
        ASSERT_EQ(seen[0][k].width, 640);
        ASSERT_EQ(seen[1][k].width, 640);
        // The field: x 32 to 415, y 16 to 463 from the top.
        int differ = 0, lit = 0;
        for (int y = 16; y < 464; ++y)
            for (int x = 32; x < 416; ++x) {
                differ += seen[0][k].at(x, y) != seen[1][k].at(x, y);
                lit += (seen[0][k].at(x, y) & 0x808080) != 0;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(lit, 500); // the menu's text is there
    }
}

// With --replay the pause menu offers RESTART STAGE, but what restarts a
// replay is its recording: choosing it resumes the replay, which ends as
// its run did.
TEST(Screens, RestartStageChosenUnderAReplayLeavesItAsItsRunWas) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    std::ofstream(dir.file("vexal/level1.luc"))
        << "local f = io.open('starts.txt', 'a') f:write('start\\n') f:close()\n"
           "while true do wait_time(1) end\n";
    SHeadlessRun recorded =
        run_headless(dir.path(), "", "--headless --stage 1 --frames 300 --record run.vxr");
    ASSERT_EQ(recorded.status, 0) << recorded.errors;
    fs::remove(dir.file("starts.txt"));
    {
        CMenuGame run(dir, {"--replay", "run.vxr", "--report", "watched.json"});
        ASSERT_TRUE(run.game.find_window());
        ASSERT_TRUE(wait_until([&] { return read_text(dir.file("starts.txt")) == "start\n"; }));
        run.keys({"Pause"});
        ASSERT_TRUE(run.wait_for("chosen: RESUME"));
        run.keys({"Down"});
        ASSERT_TRUE(run.wait_for("chosen: RESTART STAGE"));
        run.keys({"z"});
        EXPECT_EQ(run.game.wait_exit(), 0) << run.game.error_output();
    }
    EXPECT_EQ(read_text(dir.file("starts.txt")), "start\n");
    EXPECT_EQ(report_field(read_text(dir.file("watched.json")), "state_hash"),
              report_field(recorded.report, "state_hash"));
}

// The chooser lists the saved replays newest first and deletes the chosen
// one once YES confirms it (NO and cancel keep it); cancel goes back to the
// title.
TEST(Screens, TheReplayChooserDeletesTheChosenReplayOnceConfirmed) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    const std::string folder = dir.file("share/vexal/replays");
    fs::create_directories(folder);
    for (const char* name :
         {"2027-01-01_10-00-00_stage1_normal.vxr", "2027-01-01_11-00-00_stage1_normal.vxr"})
        ASSERT_EQ(run_command("cd '" + dir.path() + "' && env -u DISPLAY '" + VEXAL_BINARY +
                              "' --headless --frames 30 --stage 1 --record '" + folder + "/" +
                              name + "' 2>/dev/null; echo $?"),
                  "0\n");
    CMenuGame run(dir);
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    run.keys({"Down", "Down", "Down", "z"});
    // Whichever the chooser shows first is said at once: a wrong order
    // fails here, not after a wait for a line that never comes.
    ASSERT_TRUE(wait_until([&] { return !run.last_said("replay: ").empty(); }));
    // The line names the replay, then what the chooser shows of it.
    auto named = [&](int times) {
        const std::string said = run.last_said("replay: ", times);
        return said.substr(0, said.find(' '));
    };
    ASSERT_EQ(named(1), "2027-01-01_11-00-00_stage1_normal.vxr");
    run.keys({"Down"});
    ASSERT_TRUE(wait_until([&] { return !run.last_said("replay: ", 2).empty(); }));
    ASSERT_EQ(named(2), "2027-01-01_10-00-00_stage1_normal.vxr");
    // DELETE asks, NO chosen first: NO keeps the replay, and so does
    // cancel; both go back to the list.
    const std::string older = folder + "/2027-01-01_10-00-00_stage1_normal.vxr";
    for (const char* answer : {"z", "x"}) {
        SCOPED_TRACE(answer);
        const int asked = run.count("screen: DELETE REPLAY");
        const int listed = run.count("screen: REPLAYS");
        run.keys({"z", "Down"});
        ASSERT_TRUE(run.wait_for("chosen: DELETE"));
        run.keys({"z"});
        ASSERT_TRUE(run.wait_for("screen: DELETE REPLAY", asked + 1));
        ASSERT_TRUE(run.wait_for("chosen: NO", asked + 1));
        run.keys({answer});
        ASSERT_TRUE(run.wait_for("screen: REPLAYS", listed + 1));
        EXPECT_TRUE(fs::exists(older));
        EXPECT_EQ(named(1), "2027-01-01_10-00-00_stage1_normal.vxr");
    }
    run.keys({"z", "Down", "z"});
    ASSERT_TRUE(run.wait_for("screen: DELETE REPLAY", 3));
    run.keys({"Down"});
    ASSERT_TRUE(run.wait_for("chosen: YES"));
    run.screenshot("delete_replay");
    run.keys({"z"});
    ASSERT_TRUE(wait_until([&] { return !fs::exists(older); }));
    EXPECT_TRUE(fs::exists(folder + "/2027-01-01_11-00-00_stage1_normal.vxr"));
    // What the chooser says of it fits the field: the name on a line of
    // its own.
    ASSERT_TRUE(run.wait_for("message: 2027-01-01_10-00-00_stage1_normal.vxr"));
    EXPECT_EQ(run.count("message: DELETED\n"), 1);
    const int drawn = run.count("screen: MAIN");
    run.keys({"x"});
    ASSERT_TRUE(run.wait_for("screen: MAIN", drawn + 1));
    EXPECT_EQ(run.quit(), 0);
}

// A folder of 101 large replays (16 MiB each, seven hours of play): the
// chooser opens, moves, deletes and goes back within a second each time,
// reading of each replay only its header and its end, a few a frame (the
// newest and the last listed show their stage and score soon after), and
// lists the 100 newest.
TEST(Screens, TheReplayChooserAnswersAtOnceOverAHundredLargeReplays) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    const std::string folder = dir.file("share/vexal/replays");
    fs::create_directories(folder);
    auto name_of = [](int k) {
        char name[64];
        std::snprintf(name, sizeof name, "2027-01-01_%02d-%02d-00_stage1_normal.vxr", 10 + k / 60,
                      k % 60);
        return std::string(name);
    };
    const std::vector<unsigned char> header = recording_header(SRecordingInfo{});
    const std::streamoff steps =
        ((16 << 20) - static_cast<std::streamoff>(RECORDING_HEADER_SIZE)) / 11 - 1;
    for (int k = 0; k <= 100; ++k) {
        // The steps between the header and the stage's end are a hole of
        // zeros: still steps, as the file holds them, and no disk taken.
        std::vector<unsigned char> end;
        append_stage_end(end, 1000 + k);
        std::ofstream out(folder + "/" + name_of(k), std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()),
                  static_cast<std::streamsize>(header.size()));
        out.seekp(static_cast<std::streamoff>(header.size()) + steps * 11);
        out.write(reinterpret_cast<const char*>(end.data()), 11);
        ASSERT_TRUE(out.good());
    }
    CMenuGame run(dir);
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(run.wait_for("screen: MAIN"));
    run.keys({"Down", "Down", "Down"});
    auto answers = [&](const std::string& key, const std::string& line) {
        const int before = run.count(line);
        run.game.key(key);
        return wait_until([&] { return run.count(line) > before; }, milliseconds(1000));
    };
    ASSERT_TRUE(answers("z", "screen: REPLAYS")) << run.game.error_output();
    EXPECT_TRUE(run.wait_for("replay: " + name_of(100) + " G1  NORMAL    1100"));
    // Up from the newest wraps to the last listed: the 100th newest.
    ASSERT_TRUE(answers("Up", "replay: " + name_of(1)));
    EXPECT_TRUE(run.wait_for("replay: " + name_of(1) + " G1  NORMAL    1001"));
    ASSERT_TRUE(answers("Down", "replay: " + name_of(100)));
    ASSERT_TRUE(answers("Down", "replay: " + name_of(99)));
    ASSERT_TRUE(answers("z", "chosen: WATCH"));
    ASSERT_TRUE(answers("Down", "chosen: DELETE"));
    ASSERT_TRUE(answers("z", "screen: DELETE REPLAY"));
    ASSERT_TRUE(answers("Down", "chosen: YES"));
    // Deleted, the list goes on at the same place: the next older one.
    ASSERT_TRUE(answers("z", "replay: " + name_of(98)));
    EXPECT_FALSE(fs::exists(folder + "/" + name_of(99)));
    const int drawn = run.count("screen: MAIN");
    ASSERT_TRUE(answers("x", "screen: MAIN"));
    EXPECT_EQ(run.count("screen: MAIN"), drawn + 1);
    EXPECT_EQ(run.count(name_of(0)), 0);
    EXPECT_EQ(run.quit(), 0);
}

// Extra sets off a bomb: the bullets round the ship go, those far away
// stay, and the stock shown on the panel is one less.
TEST(Screens, ABombClearsTheBulletsRoundTheShip) {
    CTempDir dir;
    ASSERT_EQ(shipped_data_with_quick_stage(dir), "");
    std::ofstream(dir.file("vexal/level1.luc")) << BOMB_LEVEL;
    CMenuGame run(dir, {"--stage", "1"});
    ASSERT_TRUE(run.game.find_window());
    ASSERT_TRUE(wait_until([&] { return state_of(dir) == std::make_pair(42, 3); }))
        << state_of(dir).first << " " << state_of(dir).second;
    run.keys({"Control_L"});
    // The step of the bomb changes both at once: whatever the first change
    // is, it is checked as soon as it shows.
    ASSERT_TRUE(wait_until([&] { return state_of(dir) != std::make_pair(42, 3); }));
    EXPECT_EQ(state_of(dir), std::make_pair(6, 2))
        << state_of(dir).first << " " << state_of(dir).second;
    run.screenshot("bomb");
    EXPECT_EQ(run.quit(), 0);
}
