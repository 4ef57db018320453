// The shipped game offers to play again: after GAME OVER, once the weapon
// lock lifts, a press of Z (a real key event) starts the level afresh with
// three lives, no graze and a new panel. The shipped init and hero scripts
// play a level that fires at the ship until it is out of lives.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Fires fast bullets at the ship and writes "frame lives graze game_over
// play_again" into state.txt after every frame: written aside and renamed
// over, so that the test never reads a file the game has just emptied.
const char* const DEADLY_LEVEL = R"(
enbullet_create_proto("bullets.png", 4, 0, 0.65)
while true do
    if engine_get_frame() % 4 == 0 then
        enbullet_create_hero(0, 192, 440, 9, 0)
        enbullet_create_hero(0, 60, 440, 9, 0)
    end
    local f = io.open("state.tmp", "w")
    f:write(engine_get_frame(), " ", lives, " ", graze, " ", tostring(game_over), " ",
            tostring(play_again))
    f:close()
    os.rename("state.tmp", "state.txt")
    wait_time(1)
end
)";

struct SState {
    int frame = -1, lives = -1, graze = -1;
    std::string game_over;
    std::string play_again;
};

SState state_of(const CTempDir& dir) {
    SState state;
    std::ifstream in(dir.file("state.txt"));
    in >> state.frame >> state.lives >> state.graze >> state.game_over >> state.play_again;
    return state;
}

} // namespace

TEST(PlayAgain, ZAfterGameOverStartsTheLevelAfresh) {
    const std::string shipped = std::string(VEXAL_BUILD_DIR) + "/data/vexal";
    ASSERT_TRUE(fs::exists(shipped + "/hero.luc")) << "the shipped data set is not built";
    CTempDir dir;
    fs::copy(shipped, dir.file("vexal"), fs::copy_options::recursive);
    std::ofstream(dir.file("vexal/level1.luc")) << DEADLY_LEVEL;

    CGameProcess game(dir.path(), {}, {"--stage", "1"});
    ASSERT_TRUE(game.find_window());
    // Fire is held through the death: that press must not restart.
    game.key_down("z");
    ASSERT_TRUE(
        wait_until([&] { return state_of(dir).game_over == "true"; }, std::chrono::seconds(30)));
    SState over = state_of(dir);
    EXPECT_EQ(over.lives, 0);
    // Once the offer stands (the lock has lifted), fire still held from
    // before must not have restarted anything.
    ASSERT_TRUE(wait_until([&] { return state_of(dir).play_again == "true"; }));
    EXPECT_EQ(state_of(dir).game_over, "true") << "restarted while fire was held";
    game.key_up("z");
    game.key_down("z");
    SState fresh;
    EXPECT_TRUE(wait_until([&] {
        fresh = state_of(dir);
        return fresh.game_over == "false" && fresh.frame >= 0 && fresh.frame < 30;
    }));
    EXPECT_EQ(fresh.lives, 3);
    EXPECT_EQ(fresh.graze, 0);
    game.key_up("z");
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
}
