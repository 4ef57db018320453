// The shipped hero script's book-keeping of sprites by number: an enemy
// whose number a new sprite takes is gone (asking about its number would
// find the new sprite alive), and the options stay beside the ship at the
// field's edge instead of being removed there, after which their numbers
// would move whatever took them. Run as the shipped game's level in the
// headless world.
#include "engine/world.h"
#include "gameplay/hero.h"
#include "graphics/sprite.h"
#include "session/options.h"
#include "support/temp_dir.h"

extern "C" {
#include <lua.h>
}

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace testing_support;

namespace {

class HeroScript : public testing::Test {
  protected:
    // The shipped data set with a level of the test's own.
    void play(const std::string& level) {
        const std::string shipped = std::string(VEXAL_BUILD_DIR) + "/data/vexal";
        ASSERT_TRUE(std::filesystem::exists(shipped + "/hero.luc"))
            << "the shipped data set is not built: " << shipped;
        std::filesystem::copy(shipped, dir.file("vexal"), std::filesystem::copy_options::recursive);
        std::ofstream(dir.file("vexal/level1.luc")) << "engine_god_mode(-1)\n" << level;
        working = std::make_unique<CWorkingDirectory>(dir.path());
        SOptions options;
        options.headless = true;
        options.seeded = true;
        world = std::make_unique<CWorld>(options);
        world->engine.new_game();
    }
    void step(int frames) {
        for (int k = 0; k < frames; ++k)
            world->engine.run_pass();
    }
    std::string global(const char* name) {
        lua_State* calls = world->level->script.get_call_state();
        lua_getglobal(calls, name);
        std::string value = lua_isboolean(calls, -1) ? (lua_toboolean(calls, -1) ? "true" : "false")
                            : lua_isnumber(calls, -1) ? std::to_string(lua_tonumber(calls, -1))
                                                      : "nil";
        lua_pop(calls, 1);
        return value;
    }

    CTempDir dir;
    std::unique_ptr<CWorkingDirectory> working;
    std::unique_ptr<CWorld> world;
};

TEST_F(HeroScript, AnEnemyWhoseNumberIsHandedOutAgainIsGone) {
    ASSERT_NO_FATAL_FAILURE(play(R"(
local first = sprite_create("enemies.png", LAYER_ENEMY)
sprite_set_position(first, 100, 300, 0)
local old = enemy_add(first, 10, 12)
first_present = enemy_present(old)
sprite_destroy(first)
local second = sprite_create("enemies.png", LAYER_ENEMY)
sprite_set_position(second, 200, 300, 0)
same_number = second == first
local new = enemy_add(second, 10, 12)
old_present = enemy_present(old)
new_present = enemy_present(new)
)"));
    step(2);
    EXPECT_EQ(global("first_present"), "true");
    ASSERT_EQ(global("same_number"), "true");
    EXPECT_EQ(global("old_present"), "false");
    EXPECT_EQ(global("new_present"), "true");
}

// The ship held against the left edge for two seconds: both options are
// still there, beside it.
TEST_F(HeroScript, TheOptionsStayBesideTheShipAtTheFieldsEdge) {
    ASSERT_NO_FATAL_FAILURE(play(""));
    for (int frame = 0; frame < 120; ++frame) {
        world->level->hero->set_position(0, 100);
        step(1);
    }
    const CSpriteSheet* effects = world->level->sheets.find_sheet("herofx.png");
    ASSERT_NE(effects, nullptr);
    int options = 0;
    for (unsigned id = 1; id < world->level->sprites.id_end(); ++id) {
        const CSprite* sprite = world->level->sprites.get_sprite(id);
        if (sprite && sprite->get_sheet() == effects && sprite->get_layer() == LAYER_HERO &&
            sprite->get_frame() == 3 /* FX_OPTION */) {
            ++options;
            EXPECT_LE(std::abs(sprite->get_xpos() - world->level->hero->x), 26) << id;
        }
    }
    EXPECT_EQ(options, 2);
}

} // namespace
