// The real binary where a level author works: F5 after --skip-to shows the
// marked part again within a second and Shift+F5 the stage's start, the
// recording of it all replaying to its digest; --watch plays a saved level
// again in the same window within a second and keeps the run going, with
// the reason on the field and on standard error, when a save does not
// load; the field's banner of script errors under --debug.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/report_field.h"
#include "support/temp_dir.h"

#include <SDL/SDL.h>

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

using clock_type = std::chrono::steady_clock;

// How often text holds what.
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A screenshot of the game's window now (Print Screen), read and removed.
SPicture screenshot(CGameProcess& game, const CTempDir& dir) {
    auto shot = [&] {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().extension() == ".bmp")
                return entry.path().string();
        return std::string();
    };
    while (!shot().empty())
        fs::remove(shot());
    game.key("Print");
    std::string path;
    wait_until([&] { return complete_bmp(path = shot()); });
    SPicture picture = picture_of(SDL_LoadBMP(path.c_str()));
    fs::remove(path);
    return picture;
}

// The colour at (x, y) of the field, y up from its foot (as the scripts
// place sprites), in a picture of the 640 x 480 window.
uint32_t field_colour(const SPicture& picture, int x, int y) {
    return picture.at(32 + x, 480 - 16 - y);
}

constexpr uint32_t MAGENTA = 0xFF00FF, CYAN = 0xFFFF00; // 0xBBGGRR

// Pixels of the banner's text (a salmon tint of the test font's white
// blocks) in the band below the field's top.
int banner_pixels(const SPicture& picture) {
    int found = 0;
    for (int y = 480 - 16 - 448 + 18; y < 480 - 16 - 448 + 37; ++y)
        for (int x = 32; x < 632; ++x) {
            const uint32_t p = picture.at(x, y);
            const int r = int(p & 0xff), g = int(p >> 8 & 0xff), b = int(p >> 16 & 0xff);
            found += r > 200 && g > 120 && g < 190 && b > 90 && b < 160;
        }
    return found;
}

// Every start adds a line to starts.txt; bullets come at the hero; at step
// 1200 the boss, a magenta square in the middle of the field, comes with
// its mark.
const char* const BOSS_LEVEL = R"(
local f = io.open('starts.txt', 'a') f:write('start\n') f:close()
spritesheet_load("boss.png")
enbullet_create_proto("kel_2.png", 0, 0, 0.1)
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
local boss = sprite_create("boss.png", LAYER_ENEMY)
sprite_set_position(boss, 192, 300, 0)
wait_time(100000)
)";

} // namespace

TEST(Restart, F5AfterASkipShowsTheBossAgainWithinASecondAndShiftF5TheStart) {
    CTempDir dir;
    CDataSet data;
    data.set_sheet("boss.png", make_solid_image(64, 64, 255, 0, 255), "64x64;\n");
    data.set_script("level1", BOSS_LEVEL);
    data.write_directory(dir.path());
    {
        CGameProcess game(
            dir.path(), {},
            {"--debug", "--skip-to", "boss", "--record", "run.rec", "--report", "window.json"});
        ASSERT_TRUE(game.find_window());
        const std::string shown = "skip: shown from step 1200\n";
        ASSERT_TRUE(wait_until([&] { return count_of(game.error_output(), shown) == 1; }));
        game.key_down("Left");
        game.key("F5");
        const auto pressed = clock_type::now();
        ASSERT_TRUE(wait_until([&] { return count_of(game.error_output(), shown) == 2; }))
            << game.error_output();
        const auto again = clock_type::now() - pressed;
        EXPECT_LT(again, std::chrono::seconds(1))
            << std::chrono::duration<double>(again).count() << " s";
        game.key_up("Left");
        EXPECT_EQ(field_colour(screenshot(game, dir), 192, 300), MAGENTA);
        EXPECT_EQ(read_text(dir.file("starts.txt")), "start\nstart\n");

        game.key("shift+F5");
        ASSERT_TRUE(wait_until(
            [&] { return read_text(dir.file("starts.txt")) == "start\nstart\nstart\n"; }));
        EXPECT_NE(field_colour(screenshot(game, dir), 192, 300), MAGENTA);
        game.key("Escape");
        EXPECT_EQ(game.wait_exit(), 0);
        // The boss of the stage's start is 1200 steps away.
        EXPECT_EQ(count_of(game.error_output(), "mark: boss at step 1200\n"), 2u)
            << game.error_output();
    }
    // Two games past the boss, ended by F5 and Shift+F5; the last one far
    // from it.
    const std::string window = read_text(dir.file("window.json"));
    std::vector<std::string> ends;
    std::vector<int> frames;
    const std::string end = "\"end\": \"", played = "\"frames\": ";
    for (std::size_t at = window.find(end); at != std::string::npos;
         at = window.find(end, at + 1)) {
        ends.push_back(
            window.substr(at + end.size(), window.find('"', at + end.size()) - at - end.size()));
        frames.push_back(std::stoi(window.substr(window.find(played, at) + played.size())));
    }
    EXPECT_EQ(ends, (std::vector<std::string>{"restart", "restart", "escape"})) << window;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_GE(frames[0], 1200);
    EXPECT_GE(frames[1], 1200);
    EXPECT_LT(frames[2], 1200);
    // The run's recording holds the restarts and the steps played again.
    const SHeadlessRun replay = run_headless(dir.path(), "", "--headless --replay run.rec");
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(report_field(replay.report, "frames"), report_field(window, "frames"));
    EXPECT_EQ(report_field(replay.report, "state_hash"), report_field(window, "state_hash"));
}

namespace {

// At step 300 a square of the sheet SHEET comes with the mark "boss".
std::string square_level(const char* sheet) {
    return std::string("spritesheet_load('") + sheet + "')\n" +
           "wait_time(300)\n"
           "engine_mark('boss')\n"
           "local square = sprite_create('" +
           sheet +
           "', LAYER_ENEMY)\n"
           "sprite_set_position(square, 192, 300, 0)\n"
           "wait_time(100000)\n";
}

} // namespace

TEST(Reload, ASavedLevelPlaysAgainInTheSameWindowAndOneThatDoesNotLoadIsRefused) {
    CTempDir dir;
    CDataSet data;
    data.set_sheet("magenta.png", make_solid_image(64, 64, 255, 0, 255), "64x64;\n");
    data.set_sheet("cyan.png", make_solid_image(64, 64, 0, 255, 255), "64x64;\n");
    data.set_script("level1", square_level("magenta.png"));
    data.write_directory(dir.path());
    auto save = [&](const std::string& source) {
        std::ofstream(dir.file("vexal/level1.luc"), std::ios::trunc) << source;
    };
    CGameProcess game(dir.path(), {},
                      {"--watch", "--debug", "--skip-to", "boss", "--report", "watched.json"});
    ASSERT_TRUE(game.find_window());
    const std::string shown = "skip: shown from step 300\n";
    ASSERT_TRUE(wait_until([&] { return count_of(game.error_output(), shown) == 1; }));
    EXPECT_EQ(field_colour(screenshot(game, dir), 192, 300), MAGENTA);

    save(square_level("cyan.png"));
    const auto saved = clock_type::now();
    ASSERT_TRUE(wait_until([&] { return count_of(game.error_output(), shown) == 2; }))
        << game.error_output();
    const auto shown_after = clock_type::now() - saved;
    EXPECT_LT(shown_after, std::chrono::seconds(1))
        << std::chrono::duration<double>(shown_after).count() << " s";
    EXPECT_NE(game.error_output().find("watch: level1.luc saved: the stage is loaded again\n"),
              std::string::npos)
        << game.error_output();
    EXPECT_EQ(field_colour(screenshot(game, dir), 192, 300), CYAN);
    // The same window: the one found at the start is still the game's.
    EXPECT_EQ(game.window_caption(), "vexal");

    save("wait_time(300\n");
    ASSERT_TRUE(wait_until(
        [&] { return game.error_output().find("vexal: --watch: ") != std::string::npos; },
        std::chrono::seconds(1)));
    EXPECT_NE(game.error_output().find(
                  "vexal: --watch: vexal/level1.luc:2: ')' expected (to close '(' at line 1) "
                  "near '<eof>' (not loaded again: the run goes on as it was)\n"),
              std::string::npos)
        << game.error_output();
    EXPECT_TRUE(game.running());
    const SPicture refused = screenshot(game, dir);
    EXPECT_EQ(field_colour(refused, 192, 300), CYAN);
    EXPECT_GT(banner_pixels(refused), 100);
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    const std::string report = read_text(dir.file("watched.json"));
    EXPECT_EQ(report_field(report, "restarts"), "1");
    EXPECT_NE(report.find("\"end\": \"reload\""), std::string::npos) << report;
}

// Under --debug, with the overlay off, a line at the field's top says how
// many script errors there were and the last one, with its place, step and
// mark; without --debug nothing is drawn there.
TEST(ErrorBanner, ShowsTheCountAndTheLastErrorUnderDebugOnly) {
    CTempDir dir;
    CDataSet data;
    data.set_script("level1", "engine_mark('wave1')\n"
                              "thread_start(function() wait_time(5) error('boom') end, '')\n"
                              "wait_time(100000)\n");
    data.write_directory(dir.path());
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "--debug" : "without --debug");
        CGameProcess game(dir.path(), {},
                          debug ? std::vector<std::string>{"--debug"} : std::vector<std::string>{});
        ASSERT_TRUE(game.find_window());
        if (debug) {
            ASSERT_TRUE(
                wait_until([&] { return game.error_output().find("boom") != std::string::npos; }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        const int pixels = banner_pixels(screenshot(game, dir));
        if (debug) {
            EXPECT_GT(pixels, 100);
        } else {
            EXPECT_EQ(pixels, 0);
        }
        game.key("Escape");
        EXPECT_EQ(game.wait_exit(), 0);
    }
}
