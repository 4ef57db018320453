// The installed game (/usr/games/vexal from the Debian package) started in
// an empty working directory: it finds its data set in the installed data
// folder, plays, writes its screenshot into the working directory and ends
// cleanly. Run by CI after installing the package; not part of the ctest
// run, and it fails, never skips, when the game is not installed.
#include "resources/data_stream.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const char* const INSTALLED_GAME = "/usr/games/vexal";
const char* const INSTALLED_DATA = "/usr/share/games/vexal/vexal.dat";

int channel_distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

std::vector<std::string> screenshots(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().extension() == ".bmp")
            found.push_back(entry.path().string());
    return found;
}

} // namespace

TEST(InstalledGame, PlaysFromAnEmptyDirectoryOnItsInstalledData) {
    ASSERT_TRUE(fs::exists(INSTALLED_GAME)) << INSTALLED_GAME << " is missing: install the package";
    ASSERT_TRUE(fs::exists(INSTALLED_DATA)) << INSTALLED_DATA << " is missing";
    CTempDir dir, kept;
    // Kept files (the marks the stage was seen to make) go to the XDG
    // folders, here outside the folder the game is started in.
    CGameProcess game(
        dir.path(),
        {{"XDG_CONFIG_HOME", kept.file("config")}, {"XDG_DATA_HOME", kept.file("share")}},
        {"--stage", "1"}, INSTALLED_GAME);
    ASSERT_TRUE(game.find_window()) << game.error_output();
    // Let a few dozen frames of the level play before the picture is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    game.key("Print");
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> shots = screenshots(dir.path());
        return !shots.empty() && complete_bmp(shots[0]);
    }));
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.error_output(), "");

    // The game wrote its screenshot, and nothing else, where it was started.
    std::vector<std::string> shots = screenshots(dir.path());
    ASSERT_EQ(shots.size(), 1u);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u) << "the screenshot and the test's record of standard error";

    SPicture shot = picture_of(SDL_LoadBMP(shots[0].c_str()));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    size_t lit = 0;
    for (uint32_t pixel : shot.pixels)
        lit += channel_distance(pixel, 0) > 24;
    EXPECT_GT(lit, shot.pixels.size() / 3) << "the screenshot is (nearly) black";

    // The status panel outside the playfield is the installed ui.png, read
    // the way the game reads it: from the archive in the installed folder.
    SDL_RWops* stream = open_data_stream("/usr/share/games/vexal/vexal/ui.png", "r");
    ASSERT_NE(stream, nullptr);
    SPicture panel = picture_of(IMG_Load_RW(stream, 1));
    ASSERT_EQ(panel.width, 640);
    ASSERT_EQ(panel.height, 480);
    size_t compared = 0, matching = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 440; x < 640; x += 4) {
            ++compared;
            matching += channel_distance(shot.at(x, y), panel.at(x, y)) <= 12;
        }
    EXPECT_GT(matching, compared * 9 / 10)
        << matching << " of " << compared << " panel pixels match the installed ui.png";
}
