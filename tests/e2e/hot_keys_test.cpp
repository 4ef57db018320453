// The game's hot keys on the real binary: quitting, pausing, screenshots.
#include "support/data_set.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(HotKeys, EscapeEndsTheGameWithStatusZero) {
    CTempDir dir;
    CDataSet data;
    data.write_directory(dir.path());
    CGameProcess game(dir.path());
    ASSERT_TRUE(game.find_window());
    game.key("Escape");
    EXPECT_EQ(game.wait_exit(), 0);
    EXPECT_EQ(game.error_output(), "");
}

TEST(HotKeys, ClosingTheWindowEndsTheGameWithStatusZero) {
    CTempDir dir;
    CDataSet data;
    data.write_directory(dir.path());
    CGameProcess game(dir.path());
    ASSERT_TRUE(game.find_window());
    game.close_window();
    EXPECT_EQ(game.wait_exit(), 0);
}
